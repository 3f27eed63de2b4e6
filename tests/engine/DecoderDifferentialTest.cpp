// The sample decoder against the one it replaced, which read every byte through Qt's
// own JSON reader: over the fixture and a fixed set of mutations of it, both must
// accept and reject the same documents and decode the same figures, bit for bit,
// within the rule stated in SampleDecoder.h: counts are read from their digits, where
// the reference reads a number through a double unless it is a plain integer within
// 64 signed bits.

#include "MonitorFixture.h"
#include "ReferenceDecoder.h"

#include "engine/SampleDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Runs both decoders over documents and reports the first few disagreements.
class Comparison {
public:
    // Only the first ten disagreements are printed, each with at most 300 bytes of its document,
    // so that one broken rule does not flood the log. Later ones still count and fail the test in
    // the destructor. An empty difference means that the decoders agreed.
    void check(const std::string& label, const QByteArray& json)
    {
        ++documents_;
        const DecoderComparison result = compareDecoders(json);
        if (result.accepted)
            ++accepted_;
        const std::string& difference = result.difference;
        if (difference.empty())
            return;
        if (++disagreements_ <= 10)
            ADD_FAILURE() << label << ": " << difference << "\n  " << json.left(300).toStdString();
    }

    // Runs when the test that owns the object ends, so the totals are checked without a call. A
    // set whose documents are all accepted, or all refused, fails even with no disagreement.
    ~Comparison()
    {
        EXPECT_EQ(disagreements_, 0) << "of " << documents_ << " documents";
        // Each set must exercise both outcomes, or it tests less than it seems.
        EXPECT_GT(accepted_, 0);
        EXPECT_LT(accepted_, documents_);
    }

private:
    int documents_ = 0;
    int accepted_ = 0;
    int disagreements_ = 0;
};

// The sample as members with their values' text, so that mutations can write what a
// JSON object cannot hold: repeated keys, odd spellings, numbers as typed.
struct Members {
    // Kept in document order, repeats included. Values are raw JSON text and nothing checks them,
    // so an entry can make the whole document malformed.
    std::vector<std::pair<std::string, std::string>> list;

    // Keys go in unescaped as well: a backslash sequence in a key reaches the decoders as a JSON
    // escape. The size test tells the first member from the rest, as only the opening brace is
    // there by then; an empty list gives {}.
    std::string text() const
    {
        std::string out = "{";
        for (const auto& [key, value] : list) {
            if (out.size() > 1)
                out += ',';
            out += '"' + key + "\":" + value;
        }
        return out + '}';
    }
};

struct Sample {
    Members top;
    Members temp;
    Members memory;
    Members soc;

    // QJsonObject iterates in key order, so each list begins sorted whatever the order in the
    // fixture. The three nested objects are held twice, as text inside top and as lists of their
    // own, and text() prefers the lists.
    static Sample typical()
    {
        const QJsonObject o = QJsonDocument::fromJson(readFixture(QStringLiteral("sample.json"))).object();
        const auto members = [](const QJsonObject& object) {
            Members m;
            for (auto it = object.begin(); it != object.end(); ++it) {
                // Qt writes a lone value as a one-element array; strip the brackets.
                const QByteArray array = QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact);
                // For a value of 36.5 the array is [36.5], six bytes; taking four from offset 1
                // leaves 36.5.
                m.list.emplace_back(it.key().toStdString(), array.mid(1, array.size() - 2).toStdString());
            }
            return m;
        };
        Sample s;
        s.top = members(o);
        s.temp = members(o[QStringLiteral("temp")].toObject());
        s.memory = members(o[QStringLiteral("memory")].toObject());
        s.soc = members(o[QStringLiteral("soc")].toObject());
        return s;
    }

    QByteArray text() const
    {
        // Works on a copy, so a Sample can be written out more than once. Members of top with
        // exactly these keys take their value from the list of that name, which is how edits to
        // temp, memory and soc reach the document. A respelt key, such as TEMP, matches none of
        // them and keeps the text read from the fixture.
        Members t = top;
        for (auto& [key, value] : t.list) {
            if (key == "temp")
                value = temp.text();
            else if (key == "memory")
                value = memory.text();
            else if (key == "soc")
                value = soc.text();
        }
        return QByteArray::fromStdString(t.text());
    }

    // Every object of the sample that a mutation may edit, by name.
    std::vector<std::pair<const char*, Members Sample::*>> objects() const
    {
        // Pointers to members name a list without tying it to one Sample: a test reads the count
        // through base and edits the same list in a copy.
        return {{"top", &Sample::top}, {"temp", &Sample::temp}, {"memory", &Sample::memory}, {"soc", &Sample::soc}};
    }
};

// Ways of writing a value in place of a member's own.
const char* const kRetypes[] = {
    "null", "true", "false", "\"x\"", "\"\"", "0", "-1", "1.5", "4.0", "[]", "{}", "[1,2]", "[\"a\"]",
    "{\"a\":1}", "256", "65536", "4294967296", "1e2", "-0", "-0.0", "[null]", "[[1]]", "[1.5,2]",
};

// A key as another writer might spell it, or as no field is named.
std::vector<std::string> spellings(const std::string& key)
{
    std::string camel;
    std::string upper;
    bool start = false;
    for (const char c : key) {
        if (c == '_') {
            start = true;
            continue;
        }
        camel += start ? static_cast<char>(std::toupper(c)) : c;
        start = false;
    }
    for (const char c : key)
        upper += static_cast<char>(std::toupper(c));
    std::string doubled;
    for (const char c : key)
        doubled += c == '_' ? std::string("__") : std::string(1, c);
    // Six characters and the terminator fit. The first character must be ASCII: where char is
    // signed, another one would print eight hex digits and be cut off.
    char escapedFirst[8];
    std::snprintf(escapedFirst, sizeof escapedFirst, "\\u%04x", static_cast<unsigned>(key[0]));
    // The key must not be empty: substr(1) would throw.
    return {camel, upper, doubled, "_" + key, key + "_", escapedFirst + key.substr(1), key + "x"};
}

} // namespace

TEST(DecoderDifferential, FixtureAndEveryMemberDroppedRetypedOrRespelled)
{
    Comparison compare;
    compare.check("fixture", readFixture(QStringLiteral("sample.json")));
    // Never changed after this: each mutation starts from a fresh copy, so edits do not add up and
    // index i stays valid.
    const Sample base = Sample::typical();
    compare.check("compact", base.text());

    for (const auto& [objectName, object] : base.objects()) {
        const size_t count = (base.*object).list.size();
        for (size_t i = 0; i < count; ++i) {
            const std::string key = (base.*object).list[i].first;
            const std::string label = std::string(objectName) + "." + key;
            Sample s = base;
            Members& m = s.*object;
            m.list.erase(m.list.begin() + static_cast<std::ptrdiff_t>(i));
            compare.check(label + " dropped", s.text());

            for (const char* value : kRetypes) {
                Sample r = base;
                (r.*object).list[i].second = value;
                compare.check(label + " = " + value, r.text());
            }
            for (const char* value : {"null", "\"x\"", "1.5", "7", "{}", "[]"}) {
                // Repeated, before and after the real one.
                Sample before = base;
                auto& list = (before.*object).list;
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), {key, value});
                compare.check(label + " repeated first as " + value, before.text());
                Sample after = base;
                (after.*object).list.push_back({key, value});
                compare.check(label + " repeated last as " + value, after.text());
            }
            for (const std::string& spelling : spellings(key)) {
                Sample r = base;
                (r.*object).list[i].first = spelling;
                compare.check(label + " spelt " + spelling, r.text());
                // Two spellings of one name: which one wins depends on their order as keys.
                for (const char* value : {"null", "7"}) {
                    Sample both = base;
                    (both.*object).list.push_back({spelling, value});
                    compare.check(label + " also spelt " + spelling, both.text());
                    // The same two keys in the opposite document order, at the very front, so a
                    // decoder that went by position instead of key order would show a difference.
                    Sample first = base;
                    auto& list = (first.*object).list;
                    list.insert(list.begin(), {spelling, value});
                    compare.check(label + " first spelt " + spelling, first.text());
                    // And the other way round: the real value under the other spelling.
                    Sample swapped = base;
                    (swapped.*object).list[i].first = spelling;
                    (swapped.*object).list.push_back({key, value});
                    compare.check(label + " spelt " + spelling + ", then as itself", swapped.text());
                }
            }
        }
    }
}

TEST(DecoderDifferential, NumbersAtWidthEdgesAndInEveryForm)
{
    Comparison compare;
    const Sample base = Sample::typical();
    // The value goes in as typed, so forms such as 01 or +1 reach the decoders without Qt tidying
    // them first. Every member with this exact key is replaced; a key that the object lacks leaves
    // the sample as it is.
    const auto withValue = [&base](Members Sample::*object, const char* key, const std::string& value) {
        Sample s = base;
        for (auto& [k, v] : (s.*object).list) {
            if (k == key)
                v = value;
        }
        return s.text();
    };
    // Both decoders must agree, by the rule where a double cannot hold the count.
    const std::vector<std::string> unsignedForms = {
        "0", "1", "-0", "-0.0", "0.0", "0e5", "0e-999999999", "-1", "1.5", "0.5", "4.0", "4.000", "40e-1", "0.4e1",
        "255", "255.0", "2.55e2", "25500e-2", "256", "2.56e2", "-255", "1e2", "1E2", "1e+2", "1e-1", "1.", "1.e1", ".5e1",
        "65535", "65536", "6.5535e4", "4294967295", "4294967296", "4.294967295e9", "4294967295.5",
        "9007199254740992", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "18446744073709549568", "18446744073709551616", "1e19", "1.8e19", "2e19", "1e20", "1e308", "1e309",
        "1e-400", "0.1", "123456789.000000", "01", "00", "+1", "-", ".", "1e", "1e+", "0x10", "Infinity", "NaN",
        "1_0", "--1", "1.2.3", "1e5e5", "18446744073709551615", "10000000000000000001", "0.99999999999999999",
        "1.8446744073709551615e19", "99999999999999999e2", "255.00000000000000001",
    };
    // Each form is tried on every field, so one number can be in range for one and out of range
    // for another: 256 is past a u8 but fits a u16, and 65536 is past a u16 but fits a u64.
    const std::vector<std::tuple<const char*, Members Sample::*, const char*>> unsignedFields = {
        {"u64", &Sample::memory, "ram_total"},   {"u64", &Sample::memory, "swap_usage"},
        {"u16", &Sample::soc, "memory_gb"},      {"u8", &Sample::soc, "ecpu_cores"},
        {"u8", &Sample::soc, "gpu_cores"},
    };
    for (const auto& [width, object, key] : unsignedFields) {
        for (const std::string& form : unsignedForms) {
            compare.check(std::string(key) + " = " + form, withValue(object, key, form));
            // One of the five fields is picked so that the list is tried once for each form, not
            // five times. The form stands in the middle, as in [0,256,3], and so has a comma on
            // each side.
            if (object == &Sample::soc && std::string(key) == "gpu_cores")
                compare.check("gpu_freqs element " + form, withValue(&Sample::soc, "gpu_freqs", "[0," + form + ",3]"));
        }
    }

    // Several forms sit on a rounding edge. 1.7976931348623157e308 is the largest double and the
    // next form rounds past it; 2.4703282292062327e-324 lies just under half the smallest
    // subnormal and rounds to zero, 2.4703282292062328e-324 just over it. A one with 400 zeros and
    // e-400 is exactly 1, though its digits alone would overflow.
    std::vector<std::string> doubleForms = {
        "0", "-0", "-0.0", "-0e0", "-0e-999", "1.", ".5", "-.5", "1.e5", "0.e5", "1E+2", "1e308", "1.7976931348623157e308",
        "1.7976931348623159e308", "1e309", "1e-400", "5e-324", "2e-324", "3e-324", "2.4703282292062328e-324",
        "2.4703282292062327e-324", "2.2250738585072011e-308", "9007199254740993", "9223372036854775807",
        "9223372036854775808", "-9223372036854775809", "18446744073709551615", "123456789012345678901234567890",
        "0.1000000000000000055511151231257827", "0e999999999999", "1e-999999999999", "+1", "01", "-01", "1e", "-",
        "NaN", "Infinity", "-Infinity", ".", "-.", ".e5", "1.5e", "0x1p3", "1,5",
        std::string(400, '9'), "1" + std::string(308, '0'), "1" + std::string(309, '0'),
        "0." + std::string(320, '0') + "1", "0." + std::string(300, '0') + "1", "1" + std::string(400, '0') + "e-400",
    };
    std::mt19937_64 random(20240502);
    for (int i = 0; i < 300; ++i) {
        // Random bit patterns written to 17 digits, and random decimal strings.
        const double d = std::bit_cast<double>(random());
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        doubleForms.emplace_back(text);
        std::string digits = std::to_string(random() % 1000000000000000000ULL);
        // The point may stand before the first digit or after the last, and JSON allows neither.
        // With digits 12345, point 2 and exponent -7 the form is 12.345e-7; exponents run from
        // -350 to 349, beyond a double's range at both ends.
        const int point = static_cast<int>(random() % (digits.size() + 1));
        const int exponent = static_cast<int>(random() % 700) - 350;
        digits.insert(static_cast<size_t>(point), ".");
        doubleForms.push_back(digits + "e" + std::to_string(exponent));
    }
    for (const std::string& form : doubleForms) {
        compare.check("cpu_power = " + form, withValue(&Sample::top, "cpu_power", form));
        compare.check("ecpu_usage = [" + form + ",0]", withValue(&Sample::top, "ecpu_usage", "[" + form + ",0.5]"));
        // A number Qt refuses spoils the document even where nobody reads it.
        compare.check("unknown = " + form, withValue(&Sample::top, "timestamp", form));
    }
}

TEST(DecoderDifferential, TextEscapesAndEncodings)
{
    Comparison compare;
    const Sample base = Sample::typical();
    // The quotes belong to the entries, so an entry can leave its string open or end it early. A
    // NUL appears only as an escape, because a raw one would end the C string.
    const char* const strings[] = {
        "\"M3\"", "\"\"", "\"\\u0041pple\"", "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\udc00x\"", "\"\\ude00\\ud83d\"",
        "\"a\\/b\\\\c\\\"d\\b\\f\\n\\r\\t\"", "\"\\x\"", "\"\\\xff\"", "\"\\\x01\"", "\"\\\xc3\xa9\"", "\"tab\there\"",
        "\"nul\\u0000\"", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", "\"\xef\xbf\xbe\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xe2\x82\"", "\"\x80\"", "\"\xc2\"", "\"\\u12\"", "\"\\u12g4\"",
        "\"\\uABCD\\uabcd\"", "\"\\U0041\"", "\"\\", "\"unterminated", "\"a\"b\"",
    };
    for (const char* text : strings) {
        for (const char* key : {"chip_name", "ecpu_label"}) {
            Sample s = base;
            for (auto& [k, v] : s.soc.list) {
                if (k == key)
                    v = text;
            }
            compare.check(std::string(key) + " = " + text, s.text());
        }
        // The same text under a name that no field has: a decoder that skipped unknown strings
        // without validating them would differ here from one that checks them.
        Sample unknown = base;
        unknown.top.list.push_back({"note", text});
        compare.check(std::string("unknown = ") + text, unknown.text());
        Sample listed = base;
        listed.top.list.push_back({"unmeasured", std::string("[\"gpu\",") + text + "]"});
        compare.check(std::string("unmeasured entry ") + text, listed.text());
    }
    const char* const unmeasured[] = {
        "[\"gp\\u0075\"]", "[\"cpu_temp\",\"gpu_temp\",\"power\",\"gpu\"]", "[\"GPU\"]", "[\"gpu \"]", "[1,null,{}]",
        "null", "\"gpu\"", "{\"gpu\":1}", "[[\"gpu\"]]",
    };
    for (const char* list : unmeasured) {
        Sample s = base;
        s.top.list.push_back({"unmeasured", list});
        compare.check(std::string("unmeasured = ") + list, s.text());
    }
    // Keys beyond ASCII: some convert to a field's name through the case tables.
    const char* const keys[] = {
        "CH\xc4\xb0P_NAME", "ch\xc4\xb0p_name", "\xc3\xa9" "cpu_cores", "chip_n\\u0061me", "chip\\u005fname",
        "chip_name\\u0000", "\\ud800", "\xed\xa0\x80", "\xe2\x84\xaa", "r\xc4\xb1m_total",
    };
    // Each key is added beside the real soc members, once at the end and once at the front, so
    // that its place alone cannot decide which value wins. In the list above one literal is split
    // in two, as the hex escape would otherwise take the c that follows for another digit.
    for (const char* key : keys) {
        for (const char* value : {"\"X1\"", "null", "5"}) {
            Sample s = base;
            s.soc.list.push_back({key, value});
            compare.check(std::string("soc key ") + key + " = " + value, s.text());
            Sample first = base;
            first.soc.list.insert(first.soc.list.begin(), {key, value});
            compare.check(std::string("soc key first ") + key, first.text());
        }
    }
}

TEST(DecoderDifferential, TruncationsGarbageNestingAndByteFlips)
{
    Comparison compare;
    const Sample base = Sample::typical();
    // A small sample cut at every byte.
    Sample small = base;
    // Every cut makes a document of its own, so the sample is shortened first. Clearing soc is not
    // enough: top still has the member, and text() would write it as {}; the loop below takes it
    // out.
    small.soc.list.clear();
    for (auto it = small.top.list.begin(); it != small.top.list.end();) {
        // erase returns the element after the removed one, so the iterator moves on only when
        // nothing was erased.
        it = it->first == "soc" || it->first == "timestamp" ? small.top.list.erase(it) : it + 1;
    }
    small.top.list.push_back({"unmeasured", "[\"gpu\",\"\\u0070ower\"]"});
    const QByteArray whole = small.text();
    for (qsizetype n = 0; n <= whole.size(); ++n)
        compare.check("cut at " + std::to_string(n), whole.left(n));

    const QByteArray text = base.text();
    const char* const around[] = {"", " ", "\n\r\t ", "}", "]", ",", "x", "{}", "[]", "\v", "\f", "null", "//", "\xef\xbb\xbf"};
    for (const char* bytes : around) {
        compare.check(std::string("appended ") + bytes, text + bytes);
        compare.check(std::string("prepended ") + bytes, bytes + text);
    }
    // Added as a one-byte array, since a C string holding only a NUL would append nothing.
    compare.check("appended NUL", text + QByteArray(1, '\0'));
    compare.check("byte order mark and space", "\xef\xbb\xbf \n" + text);
    compare.check("as an array", '[' + text + ']');
    compare.check("two documents", text + text);

    // The value lies inside the document's own object, so a depth of 1023 makes 1024 levels in
    // all.
    for (const int depth : {1, 2, 1022, 1023, 1024, 1025, 3000}) {
        const std::string arrays = std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
        std::string objects;
        for (int i = 0; i < depth; ++i)
            objects += "{\"a\":";
        objects += "1" + std::string(static_cast<size_t>(depth), '}');
        for (const auto& [what, value] : {std::pair{"arrays", arrays}, std::pair{"objects", objects}}) {
            Sample unknown = base;
            unknown.top.list.push_back({"deep", value});
            compare.check(std::string("unknown member, ") + what + " deep " + std::to_string(depth), unknown.text());
            Sample kept = base;
            kept.top.list.push_back({"unmeasured", value});
            compare.check(std::string("kept member, ") + what + " deep " + std::to_string(depth), kept.text());
        }
    }
    compare.check("unbalanced", text.left(text.size() - 1) + ",\"x\":[[[]}");
    compare.check("bracket kinds crossed", text.left(text.size() - 1) + ",\"x\":[{]}}");

    // Single-byte edits anywhere, from a fixed seed.
    const char interesting[] = {'{', '}', '[', ']', '"', ',', ':', '\\', '-', '.', 'e', '0', '9', ' ', 'n', 'u',
                                '_', 'A', '\0', '\x7f', '\x80', '\xc3', '\xff'};
    std::mt19937 random(1714641267);
    for (int i = 0; i < 3000; ++i) {
        QByteArray edited = text;
        // Always below the size, so all three edits hit an existing byte; an insertion goes before
        // it, never after the last. The byte is drawn even when the edit is a removal, which keeps
        // three draws to a round.
        const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(edited.size()));
        // interesting is an array of single characters, not a string, so sizeof is their number,
        // with no terminator added to the NUL listed.
        const char byte = interesting[random() % sizeof interesting];
        switch (random() % 3) {
        case 0: edited[at] = byte; break;
        case 1: edited.insert(at, byte); break;
        default: edited.remove(at, 1); break;
        }
        compare.check("edit " + std::to_string(i) + " at " + std::to_string(at), edited);
    }
}

// What a broken or hostile peer can send up to the fetch cap: both decoders must still
// agree, and ours must finish without recursing or revisiting bytes (a quadratic
// reader would run into the test's time limit here).
TEST(DecoderDifferential, LargeDocuments)
{
    Comparison compare;
    const Sample base = Sample::typical();
    constexpr int kMiB = 1024 * 1024;
    const auto withMember = [&base](const std::string& key, const std::string& value) {
        Sample s = base;
        s.top.list.push_back({key, value});
        return s.text();
    };
    std::string numbers = "[";
    while (numbers.size() < kMiB)
        numbers += "1.5,12345,-0,";
    numbers += "0]";
    compare.check("a mebibyte of numbers, unknown", withMember("filler", numbers));
    compare.check("a mebibyte of numbers, as a kept list", withMember("unmeasured", numbers));
    compare.check("a mebibyte of text", withMember("filler", '"' + std::string(kMiB, 'a') + '"'));
    // The count is kept even so that the backslashes pair up and the closing quote is not escaped
    // itself.
    compare.check("a mebibyte of escapes", withMember("filler", '"' + std::string(kMiB / 2 * 2, '\\') + '"'));
    compare.check("a mebibyte of open brackets", QByteArray(kMiB, '['));
    compare.check("a mebibyte of digits", withMember("cpu_power", std::string(kMiB, '7')));
    // The value is exactly 1: the exponent takes away as many zeros as were written.
    compare.check("a mebibyte of digits for a count", withMember("ram_total", "1" + std::string(kMiB, '0') + "e-1048576"));

    // Thousands of keys that all convert to one name, in an order that is not the
    // key order.
    Sample repeated = base;
    // The low nine bits of i choose which of the nine characters to capitalise: 5 has bits 0 and 2
    // set and gives CpU_power. The underscore has no capital, so there are 256 distinct spellings,
    // and they repeat over the run. Every seventh value, from 0 on, is null.
    for (int i = 0; i < 5000; ++i) {
        std::string key = "cpu_power";
        for (int bit = 0; bit < 9; ++bit) {
            if (i & (1 << bit))
                key[static_cast<size_t>(bit)] = static_cast<char>(std::toupper(key[static_cast<size_t>(bit)]));
        }
        repeated.top.list.push_back({key, i % 7 == 0 ? std::string("null") : std::to_string(i)});
    }
    compare.check("five thousand spellings of one key", repeated.text());
    Sample members = base;
    for (int i = 0; i < 50000; ++i)
        members.top.list.push_back({"k" + std::to_string(i), "[]"});
    compare.check("fifty thousand unknown members", members.text());
}

// Where the rule parts the two: counts beyond what a double holds. Ours reads what is
// written; the reference what the double makes of it.
TEST(DecoderDifferential, CountsBeyondADoubleAreReadAsWritten)
{
    const Sample base = Sample::typical();
    const auto withRam = [&base](const char* value) {
        Sample s = base;
        for (auto& [k, v] : s.memory.list) {
            if (k == "ram_total")
                v = value;
        }
        return s.text();
    };
    // nullopt stands for a refused document. Between 2^63 and 2^64 doubles are 2048 apart, so
    // 10000000000000000001 falls back to 10^19 and 18446744073709551615 goes up to 2^64, which no
    // 64-bit count can hold.
    const struct {
        const char* value;
        std::optional<std::uint64_t> ours;
        std::optional<std::uint64_t> reference;
    } cases[] = {
        {"18446744073709551615", 18446744073709551615ull, std::nullopt}, // 2^64 - 1; the double is 2^64
        {"10000000000000000001", 10000000000000000001ull, 10000000000000000000ull},
        {"0.99999999999999999", std::nullopt, 1},                        // a fraction; the double is 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QByteArray json = withRam(c.value);
        const auto ours = decodeSample(json);
        const auto reference = referenceDecodeSample(json);
        // These stop the test before the values are compared, so that c.ours and c.reference are
        // sure to hold a number where they are dereferenced below.
        ASSERT_EQ(ours.has_value(), c.ours.has_value());
        ASSERT_EQ(reference.has_value(), c.reference.has_value());
        if (ours) {
            EXPECT_EQ(ours->memory.ramTotal, *c.ours);
        }
        if (reference) {
            EXPECT_EQ(reference->memory.ramTotal, *c.reference);
        }
        // Written as the double it reads as, both agree; so the comparison passes it.
        const auto rounded = decodeSample(numbersAsReadThroughDoubles(json));
        ASSERT_EQ(rounded.has_value(), reference.has_value());
        if (rounded) {
            EXPECT_EQ(rounded->memory.ramTotal, reference->memory.ramTotal);
        }
        EXPECT_EQ(compareDecoders(json).difference, "");
    }
    // A plain integer within 64 signed bits Qt keeps exact: no difference to allow.
    EXPECT_EQ(numbersAsReadThroughDoubles("{\"a\":9223372036854775807,\"b\":[-0,12]}"),
              "{\"a\":9223372036854775807,\"b\":[-0,12]}");
    // Digits inside quotes are text and stay as they are; the bare numbers come back as the double
    // prints them.
    EXPECT_EQ(numbersAsReadThroughDoubles("[\"1.5e400\",0.99999999999999999,1e19]"), "[\"1.5e400\",1,1e+19]");
}
