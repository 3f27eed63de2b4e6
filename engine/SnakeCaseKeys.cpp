#include "engine/SnakeCaseKeys.h"

#include "engine/SampleJson.h"

#include <cstring>

QString convertFromSnakeCase(const QString& key)
{
    const qsizetype n = key.size();
    qsizetype first = 0;
    while (first < n && key[first] == QLatin1Char('_'))
        ++first;
    if (first == n)
        return key; // only underscores (or empty)
    qsizetype last = n - 1;
    while (key[last] == QLatin1Char('_'))
        --last;
    if (!QStringView(key).sliced(first, last - first + 1).contains(QLatin1Char('_')))
        return key;

    // The first piece lower-cased, each further one capitalised, joined. Written
    // in place: this runs for most keys of every sample.
    QString out(n, Qt::Uninitialized);
    QChar* dst = out.data();
    const QChar* src = key.constData();
    qsizetype w = 0;
    for (qsizetype i = 0; i < first; ++i)
        dst[w++] = src[i];
    bool inFirstPiece = true;
    bool pieceStart = false;
    for (qsizetype i = first; i <= last; ++i) {
        const char16_t c = src[i].unicode();
        if (c == u'_') {
            inFirstPiece = false;
            pieceStart = true;
            continue;
        }
        const bool upper = !inFirstPiece && pieceStart;
        if (c >= 0x80)
            dst[w++] = upper ? src[i].toUpper() : src[i].toLower();
        else if (upper) // ASCII needs no case tables
            dst[w++] = QChar(c >= u'a' && c <= u'z' ? c - 32 : c);
        else
            dst[w++] = QChar(c >= u'A' && c <= u'Z' ? c + 32 : c);
        pieceStart = false;
    }
    for (qsizetype i = last + 1; i < n; ++i)
        dst[w++] = src[i];
    out.truncate(w);
    return out;
}

int KeyNames::find(std::string_view name) const
{
    for (std::size_t s = hash(name);; s = (s + 1) % kSlots) {
        const int i = slot_[s];
        if (i < 0)
            return -1;
        if (names_[static_cast<std::size_t>(i)] == name)
            return i;
    }
}

namespace {

// ASCII case by table; bytes beyond ASCII are sent down the slow path before use.
constexpr auto kLower = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return table;
}();

constexpr auto kUpper = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return table;
}();

QString keyText(std::string_view key, bool escaped)
{
    return escaped ? SampleJson::decodeText(key) : QString::fromUtf8(key.data(), qsizetype(key.size()));
}

} // namespace

int KeyNames::match(std::string_view key, bool escaped) const
{
    // Plain ASCII keys, the usual case, convert here without allocating; the rest go
    // through the full conversion with its case tables.
    constexpr std::size_t kBuffer = 64;
    if (!escaped) {
        if (const int name = findSnake(key); name >= 0)
            return name;
    }
    if (escaped || key.size() > kBuffer)
        return matchDecoded(keyText(key, escaped));
    if (key.empty())
        return find(key);
    // Underscores at either end stay in the converted key, and no name has one.
    if (key.front() == '_' || key.back() == '_')
        return -1;

    char converted[kBuffer];
    std::size_t w = 0;
    bool pieceStart = false; // the first piece cannot start after an underscore
    bool hasUnderscore = false;
    unsigned char high = 0;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        high |= c;
        if (c == '_') {
            hasUnderscore = pieceStart = true;
            continue;
        }
        converted[w++] = pieceStart ? kUpper[c] : kLower[c];
        pieceStart = false;
    }
    if (high & 0x80)
        return matchDecoded(keyText(key, false));
    return hasUnderscore ? find(std::string_view(converted, w)) : find(key);
}

int KeyNames::findSnake(std::string_view key) const
{
    for (std::size_t s = hash(key);; s = (s + 1) % kSlots) {
        const int i = snakeSlot_[s];
        if (i < 0)
            return -1;
        const auto n = static_cast<std::size_t>(i);
        if (snakeSize_[n] == key.size() && std::memcmp(snake_[n].data(), key.data(), key.size()) == 0)
            return i;
    }
}

int KeyNames::matchDecoded(const QString& key) const
{
    const QString converted = convertFromSnakeCase(key);
    constexpr qsizetype kLongest = 16;
    if (converted.size() > kLongest)
        return -1;
    char ascii[kLongest];
    for (qsizetype i = 0; i < converted.size(); ++i) {
        const char16_t c = converted[i].unicode();
        if (c >= 0x80)
            return -1;
        ascii[i] = static_cast<char>(c);
    }
    return find(std::string_view(ascii, static_cast<std::size_t>(converted.size())));
}
