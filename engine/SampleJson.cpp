/*
 * Checks a JSON text and indexes it in one pass, without recursion and without converting values.
 * read() walks the bytes with an explicit stack of open containers and appends a node for each
 * value that is kept, parents before children; members whose names were not asked for are checked
 * but get no node. Nodes hold offsets into the text, so the accessors convert on demand and need
 * the bytes given to read() to be alive and unchanged. They rely on the checks read() made and do
 * not repeat them.
 */
#include "engine/SampleJson.h"

#include "engine/JsonNumber.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype kMaxDepth = 1024; // Qt's reader rejects deeper documents
// Larger than any code point, so it cannot be mistaken for a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// JSON's four white-space bytes, by table: pretty-printed samples are a third indentation.
constexpr auto kSpace = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
    return table;
}();

bool isJsonSpace(unsigned char c)
{
    return kSpace[c];
}

bool isJsonDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Gives 0 to 15, or -1 for a byte that is not a hex digit. scanString() refuses on -1, which is
// why decodeText() can combine the digits without a test.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One UTF-8 sequence at p: its code point and length, or kInvalid for anything a
// strict decoder refuses (overlong forms, surrogates, beyond U+10FFFF, cut short).
char32_t decodeUtf8(const unsigned char* p, const unsigned char* end, int& length)
{
    // The first byte is read at once, so p must be before end.
    const unsigned char b = *p;
    char32_t cp;
    char32_t least;
    if (b < 0x80) {
        length = 1;
        return b;
    }
    // 0x80 to 0xBF continue a sequence and cannot begin one; 0xC0 and 0xC1 could begin only
    // overlong forms of ASCII.
    if (b < 0xC2)
        return kInvalid;
    if (b < 0xE0) {
        length = 2;
        cp = b & 0x1F;
        least = 0x80;
    } else if (b < 0xF0) {
        length = 3;
        cp = b & 0x0F;
        least = 0x800;
    } else if (b < 0xF5) {
        length = 4;
        cp = b & 0x07;
        least = 0x10000;
    } else {
        return kInvalid;
    }
    if (end - p < length)
        return kInvalid;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return kInvalid;
        // Each further byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // least catches overlong forms: E0 80 80 decodes to 0, below the 0x800 where three bytes
    // begin. F4 90 80 80 gives 0x110000, one past the last code point.
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return kInvalid;
    return cp;
}

// Past the closing quote of the string whose text starts at p, or nullptr.
const unsigned char* scanString(const unsigned char* p, const unsigned char* end, bool& escaped)
{
    escaped = false;
    while (p < end) {
        // Eight bytes at a time up to the first that is a quote, a backslash or beyond
        // ASCII. (A zero-byte test can flag bytes above a true hit, never below one.)
        if (std::endian::native == std::endian::little && end - p >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101;
            constexpr std::uint64_t kHigh = 0x8080808080808080;
            const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
            // XOR with a repeated byte turns each match into zero, and zeroBytes() raises the top
            // bit of a zero byte. v & kHigh adds the bytes beyond ASCII, which need decodeUtf8().
            const std::uint64_t special = (v & kHigh) | zeroBytes(v ^ (kOnes * '"')) | zeroBytes(v ^ (kOnes * '\\'));
            if (special == 0) {
                p += 8;
                continue;
            }
            // Little-endian order puts p[0] in the lowest bits, so the lowest set bit marks the
            // first special byte: a quote at p[2] sets bit 23, and 23 / 8 = 2.
            p += std::countr_zero(special) / 8;
        }
        const unsigned char c = *p;
        if (c == '"')
            return p + 1;
        if (c == '\\') {
            escaped = true;
            if (++p == end)
                return nullptr;
            // The byte after the backslash is consumed here, so an escaped quote does not end the
            // string and an escaped backslash does not start another escape.
            if (*p++ == 'u') {
                if (end - p < 4)
                    return nullptr;
                for (int i = 0; i < 4; ++i) {
                    if (hexValue(p[i]) < 0)
                        return nullptr;
                }
                p += 4;
            }
            // Any other escaped byte stands for itself, as in Qt.
            continue;
        }
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        if (decodeUtf8(p, end, length) == kInvalid)
            return nullptr;
        p += length;
    }
    return nullptr;
}

} // namespace

bool SampleJson::read(QByteArrayView json, const KeyNames& names)
{
    // A failed read can leave the nodes appended so far, so they mean something only after true.
    nodes_.clear();
    json_ = json;
    if (json.size() >= qsizetype(std::numeric_limits<std::uint32_t>::max()))
        return false; // offsets are 32-bit; the fetch caps bodies far below this
    const auto* const begin = reinterpret_cast<const unsigned char*>(json.data());
    const auto* const end = begin + json.size();
    const auto* p = begin;
    const auto offset = [begin](const unsigned char* at) { return static_cast<std::uint32_t>(at - begin); };
    const auto skipSpace = [end](const unsigned char* at) {
        while (at < end && isJsonSpace(*at))
            ++at;
        return at;
    };

    if (end - p > 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3; // a UTF-8 byte order mark
    p = skipSpace(p);
    // With an object required at the top, the stack is never empty when Member or AfterValue looks
    // at open.back().
    if (p == end || *p != '{')
        return false;

    struct Frame {
        bool object;
        bool keep; // whether its members (or elements) may keep their values
        qsizetype node; // -1 when not kept
    };
    QVarLengthArray<Frame, 16> open;

    enum class Expect { Value, Member, AfterValue };
    Expect expect = Expect::Value;
    // The value about to be read: kept or not, and the member it belongs to.
    bool keep = true;
    // Carries a member's key and name over to the value that follows. It is reset for array
    // elements, so they do not inherit a key.
    Node pending;

    for (;;) {
        switch (expect) {
        case Expect::Member: {
            // p is at the first non-space byte after "{" or ",".
            if (p == end || *p != '"')
                return false;
            bool escaped = false;
            const auto* keyEnd = scanString(p + 1, end, escaped);
            if (!keyEnd)
                return false;
            pending = Node{};
            pending.keyAt = offset(p + 1);
            pending.keySize = static_cast<std::uint32_t>(keyEnd - 1 - (p + 1));
            pending.keyEscaped = escaped;
            keep = false;
            // Inside a container that is not kept no names are looked up, so a known name below an
            // unknown member stays out as well.
            if (open.back().keep) {
                const int name = names.match(view(pending.keyAt, pending.keySize), escaped);
                keep = name >= 0;
                pending.name = static_cast<std::int16_t>(name);
            }
            p = skipSpace(keyEnd);
            if (p == end || *p != ':')
                return false;
            p = skipSpace(p + 1);
            expect = Expect::Value;
            break;
        }
        case Expect::Value: {
            if (p == end)
                return false;
            const unsigned char c = *p;
            if (c == '{' || c == '[') {
                // Tested before the push: 1024 containers may be open at once, and one more fails.
                if (open.size() == kMaxDepth)
                    return false;
                qsizetype index = -1;
                // The container goes in ahead of its contents. Its size is unknown until it
                // closes, so the frame remembers the index.
                if (keep) {
                    index = nodes_.size();
                    pending.kind = c == '{' ? Kind::Object : Kind::Array;
                    nodes_.append(pending);
                }
                open.append(Frame{c == '{', keep, index});
                p = skipSpace(p + 1);
                if (p == end)
                    return false;
                // An empty container is closed here because the states that follow demand content.
                // For the same reason a comma right before a closing brace is refused.
                if (*p == (c == '{' ? '}' : ']')) {
                    ++p;
                    goto closed;
                }
                if (c == '{') {
                    expect = Expect::Member;
                } else {
                    pending = Node{};
                    expect = Expect::Value;
                }
                break;
            }
            Node node = pending;
            if (c == '"') {
                bool escaped = false;
                const auto* stringEnd = scanString(p + 1, end, escaped);
                if (!stringEnd)
                    return false;
                node.kind = Kind::String;
                node.escaped = escaped;
                node.at = offset(p + 1);
                node.size = static_cast<std::uint32_t>(stringEnd - 1 - (p + 1));
                p = stringEnd;
            } else if (c == 't' || c == 'f' || c == 'n') {
                // Qt wants a byte beyond the literal; a document always has one there.
                const std::string_view literal = c == 't' ? "true" : c == 'f' ? "false" : "null";
                if (end - p <= qsizetype(literal.size()) || std::memcmp(p, literal.data(), literal.size()) != 0)
                    return false;
                node.kind = c == 't' ? Kind::True : c == 'f' ? Kind::False : Kind::Null;
                p += literal.size();
            } else {
                node.kind = Kind::Number;
                node.at = offset(p);
                // Most numbers are plain counts: digits, not led by a zero, ended by a
                // byte that cannot continue a number.
                const auto* digitsEnd = p;
                while (digitsEnd < end && isJsonDigit(*digitsEnd))
                    ++digitsEnd;
                const auto digits = digitsEnd - p;
                // 19 digits reach at most 9999999999999999999, below 2^64, so they fit the sum in
                // wholeNumber(). Texts such as 007, -5, 1.5, 1e3 or 20 digits go to
                // scanJsonNumber(), which decides whether they are numbers.
                if (digits > 0 && digits <= 19 && (*p != '0' || digits == 1) && digitsEnd < end
                    && *digitsEnd != '.' && *digitsEnd != 'e' && *digitsEnd != 'E') {
                    node.digitsOnly = true;
                    p = digitsEnd;
                } else {
                    p = scanJsonNumber(p, end);
                    if (!p)
                        return false;
                }
                node.size = static_cast<std::uint32_t>(p - (begin + node.at));
            }
            if (keep)
                nodes_.append(node);
            expect = Expect::AfterValue;
            break;
        }
        case Expect::AfterValue: {
            p = skipSpace(p);
            if (p == end)
                return false;
            const Frame& frame = open.back();
            if (*p == ',') {
                p = skipSpace(p + 1);
                if (frame.object) {
                    expect = Expect::Member;
                } else {
                    // Elements have no name to match, so they are kept when their array is.
                    keep = frame.keep;
                    pending = Node{};
                    expect = Expect::Value;
                }
                break;
            }
            if (*p != (frame.object ? '}' : ']'))
                return false;
            ++p;
            goto closed;
        }
        }
        continue;

    closed:
        // The innermost container just ended, p is past its closing bracket.
        {
            // Copied, since a reference into the stack would not survive pop_back().
            const Frame frame = open.back();
            open.pop_back();
            // A container's size is the index one past its last descendant. If all names are
            // known, {"temp":{"cpu_temp_avg":40},"memory":{}} gives nodes 0 to 3: temp at 1 gets
            // size 3, which is where memory stands, and the root gets 4.
            if (frame.node >= 0)
                nodes_[frame.node].size = static_cast<std::uint32_t>(nodes_.size());
            // The root has closed: white space may follow, any other byte makes the document
            // invalid.
            if (open.isEmpty())
                return skipSpace(p) == end;
            expect = Expect::AfterValue;
        }
    }
}

qsizetype SampleJson::next(qsizetype i) const
{
    const Node& n = nodes_[i];
    return n.kind == Kind::Object || n.kind == Kind::Array ? qsizetype(n.size) : i + 1;
}

double SampleJson::number(const Node& n) const
{
    if (n.digitsOnly && n.size <= 15) {
        // Below 2^53, so the conversion is exact.
        std::int64_t whole = 0;
        for (std::uint32_t i = 0; i < n.size; ++i)
            whole = whole * 10 + (json_.data()[n.at + i] - '0');
        return static_cast<double>(whole);
    }
    // Signs, fractions, exponents and counts of 16 digits or more take the general conversion.
    return jsonNumberValue(view(n.at, n.size));
}

bool SampleJson::wholeNumber(const Node& n, std::uint64_t max, std::uint64_t& out) const
{
    const auto* start = reinterpret_cast<const unsigned char*>(json_.data()) + n.at;
    if (n.digitsOnly) {
        // At most 19 digits: no overflow before the comparison.
        std::uint64_t value = 0;
        for (std::uint32_t i = 0; i < n.size; ++i)
            value = value * 10 + (start[i] - '0');
        // out is left alone when the value is too large, as with 256 against a max of 255.
        if (value > max)
            return false;
        out = value;
        return true;
    }
    return jsonWholeNumber(view(n.at, n.size), max, out);
}

QString SampleJson::text(const Node& n) const
{
    const std::string_view raw = view(n.at, n.size);
    // scanString() has already refused malformed UTF-8, so fromUtf8() finds nothing to replace.
    return n.escaped ? decodeText(raw) : QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QString SampleJson::key(const Node& n) const
{
    const std::string_view raw = view(n.keyAt, n.keySize);
    return n.keyEscaped ? decodeText(raw) : QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

bool SampleJson::textEquals(const Node& n, std::string_view ascii) const
{
    if (n.kind != Kind::String)
        return false;
    // Without escapes the bytes compare directly and no QString is built. This agrees with the
    // comparison below because the argument is ASCII.
    if (!n.escaped)
        return view(n.at, n.size) == ascii;
    return text(n) == QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

QString SampleJson::decodeText(std::string_view raw)
{
    QString out(qsizetype(raw.size()), Qt::Uninitialized); // never more units than bytes
    QChar* dst = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* const end = p + raw.size();
    while (p < end) {
        char32_t cp;
        if (*p == '\\') {
            const unsigned char e = p[1];
            p += 2;
            switch (e) {
            case 'b': cp = 0x08; break;
            case 'f': cp = 0x0C; break;
            case 'n': cp = 0x0A; break;
            case 'r': cp = 0x0D; break;
            case 't': cp = 0x09; break;
            case 'u':
                // One UTF-16 unit, a lone surrogate included, as Qt keeps it.
                cp = char32_t(hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 | hexValue(p[3]));
                p += 4;
                break;
            default: cp = e; break; // '"', '\\', '/' and any other byte stand for themselves
            }
        } else {
            int length = 1;
            cp = decodeUtf8(p, end, length);
            p += length;
        }
        if (cp > 0xFFFF) {
            *dst++ = QChar(QChar::highSurrogate(cp));
            *dst++ = QChar(QChar::lowSurrogate(cp));
        } else {
            *dst++ = QChar(char16_t(cp));
        }
    }
    out.truncate(dst - out.constData());
    return out;
}
