/*
 * Turns a served JSON document into a tree of values and holds that tree against the rules for an
 * acceptable sample. Reading comes first and covers the whole text, so the later checks work on a
 * finished tree and never touch the text again. Each step answers with an error string, where
 * empty means pass, and the first non-empty one goes straight back to the caller. Lookups by key
 * throw when the key is absent, so a member's presence and kind are established before its value
 * is used.
 */
#include "SampleCheck.h"

#include <cctype>
#include <initializer_list>
#include <cmath>
#include <cstdlib>

namespace samplecheck {
namespace {

// Recursive descent over the text with one shared cursor, i. A reader that succeeds leaves i just
// past what it consumed, and one that fails returns false, which its callers pass up at once. The
// text is only viewed here, while the values built from it own their strings.
struct Parser {
    std::string_view s;
    std::size_t i = 0;
    std::string error;

    void ws()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    }
    // Returns false so that a reader can write "return fail(...)". Only the first message is kept,
    // with the byte offset the cursor had reached.
    bool fail(const std::string& why)
    {
        if (error.empty()) error = why + " at " + std::to_string(i);
        return false;
    }
    // A text cut short, such as "tru", fails too, because substr then yields fewer characters than
    // the word has.
    bool literal(std::string_view word)
    {
        if (s.substr(i, word.size()) != word) return fail("bad literal");
        i += word.size();
        return true;
    }
    bool string(std::string& out)
    {
        if (i >= s.size() || s[i] != '"') return fail("expected string");
        ++i;
        while (i < s.size() && s[i] != '"') {
            // Unsigned, because where char is signed the bytes of UTF-8 text would be negative and
            // be refused below as control characters.
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x20) return fail("control character in string");
            if (c == '\\') {
                if (++i >= s.size()) return fail("bad escape");
                const char e = s[i];
                if (e == 'u') {
                    if (i + 4 >= s.size()) return fail("bad \\u");
                    out += '?';
                    // The cursor stands on the u here, so five steps pass it and the four
                    // characters after it.
                    i += 5;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
                    return fail("bad escape");
                out += e;
                ++i;
                continue;
            }
            out += static_cast<char>(c);
            ++i;
        }
        if (i >= s.size()) return fail("unterminated string");
        ++i;
        return true;
    }
    bool number(Value& v)
    {
        const std::size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fail("bad number");
        // Refuses 01 and -01, but lets 0 and 0.5 through, since only a digit straight after the
        // zero counts.
        if (s[i] == '0' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))
            return fail("leading zero");
        bool integer = true;
        // Gathers loosely whatever could belong to a number and leaves the judgement to strtod.
        // "1-2" is taken whole, strtod stops after the 1, and the end test below refuses it.
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) ||
                                std::string_view(".eE+-").find(s[i]) != std::string_view::npos)) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) integer = false;
            ++i;
        }
        // strtod needs a terminated string, which a view into the document is not, hence the copy.
        const std::string text(s.substr(start, i - start));
        char* end = nullptr;
        v.number = std::strtod(text.c_str(), &end);
        // The finite test catches overflow: 1e999 is consumed in full but comes out as infinity.
        if (end != text.c_str() + text.size() || !std::isfinite(v.number)) return fail("bad number " + text);
        v.kind = Value::Kind::Number;
        // A number spelled with a fraction or exponent still counts as whole when its value is:
        // 2.0 and 1e3 do, 2.5 does not.
        v.integer = integer || v.number == std::floor(v.number);
        return true;
    }
    // Expects v to be freshly made, since only the fields belonging to the kind found are set. The
    // first character decides the kind, and containers call back in here for their members with
    // depth one higher.
    bool value(Value& v, int depth)
    {
        // Bounds the recursion, so deeply nested input ends in an error instead of exhausting the
        // stack. The outermost value has depth 0, so 33 arrays inside one another still pass and a
        // value inside the innermost does not.
        if (depth > 32) return fail("too deep");
        ws();
        if (i >= s.size()) return fail("unexpected end");
        const char c = s[i];
        if (c == '{') {
            v.kind = Value::Kind::Object;
            ++i;
            ws();
            if (i < s.size() && s[i] == '}') return ++i, true;
            while (true) {
                // The empty object was dealt with above, so from here on a key must follow. That
                // is what refuses a comma before the closing brace, as in {"a":1,}.
                ws();
                std::string key;
                if (!string(key)) return false;
                ws();
                if (i >= s.size() || s[i] != ':') return fail("expected ':'");
                ++i;
                Value member;
                if (!value(member, depth + 1)) return false;
                // A key given twice keeps its last value.
                v.members[key] = std::move(member);
                ws();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == '}') return ++i, true;
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.kind = Value::Kind::Array;
            ++i;
            ws();
            if (i < s.size() && s[i] == ']') return ++i, true;
            while (true) {
                Value item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(std::move(item));
                ws();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == ']') return ++i, true;
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v.kind = Value::Kind::String;
            return string(v.text);
        }
        if (c == 't' || c == 'f') {
            v.kind = Value::Kind::Bool;
            v.number = c == 't' ? 1 : 0;
            return literal(c == 't' ? "true" : "false");
        }
        // No kind is set because a fresh value is already Null.
        if (c == 'n') return literal("null");
        // Whatever started none of the other kinds ends up here, so a stray word is reported as a
        // bad number.
        return number(v);
    }
};

// Run this before reading obj[key], which throws on a missing key. The message names the key
// alone, not the object it was sought in.
std::string need(const Value& obj, const std::string& key, Value::Kind kind)
{
    const auto it = obj.members.find(key);
    if (it == obj.members.end()) return "missing \"" + key + "\"";
    if (it->second.kind != kind) return "\"" + key + "\" has the wrong kind";
    return {};
}

// The bound is inclusive: with a max of 255, 0 and 255 pass, while 256, -1 and 1.5 do not.
std::string needInt(const Value& obj, const std::string& key, double max)
{
    if (auto e = need(obj, key, Value::Kind::Number); !e.empty()) return e;
    const Value& v = obj[key];
    if (!v.integer || v.number < 0 || v.number > max)
        return "\"" + key + "\" is not a whole number within its width";
    return {};
}

// An intMax of 0 turns the width test off, leaving fractions and negative numbers acceptable. An
// empty array passes either way.
std::string needArray(const Value& obj, const std::string& key, double intMax)
{
    if (auto e = need(obj, key, Value::Kind::Array); !e.empty()) return e;
    for (const Value& item : obj[key].items) {
        if (item.kind != Value::Kind::Number) return "\"" + key + "\" holds a non-number";
        if (intMax > 0 && (!item.integer || item.number < 0 || item.number > intMax))
            return "\"" + key + "\" holds a value outside its width";
    }
    return {};
}

// Entries that are not strings are skipped rather than reported.
bool named(const Value& list, const std::string& name)
{
    for (const Value& item : list.items)
        if (item.kind == Value::Kind::String && item.text == name) return true;
    return false;
}

// The network, battery and home volume: each either served whole or named unmeasured.
std::string checkReadings(const Value& root)
{
    using K = Value::Kind;
    constexpr double u64 = 18446744073709551615.0;
    // The list itself is required even when nothing is unmeasured; it is then empty.
    if (auto e = need(root, "unmeasured", K::Array); !e.empty()) return e;
    const Value& unmeasured = root["unmeasured"];
    for (const char* key : {"network", "battery", "disk"}) {
        const bool present = root.members.count(key) > 0;
        // Exactly one of the two must hold, so equality is the fault. Both true means served and
        // also listed as unmeasured; both false means the reading vanished without a word.
        if (present == named(unmeasured, key))
            return std::string("\"") + key + "\" is " + (present ? "both served and unmeasured" : "missing");
        if (present && root[key].kind != K::Object) return std::string("\"") + key + "\" is not an object";
    }
    if (root.members.count("network")) {
        const Value& n = root["network"];
        // Rates may carry a fraction and need only be non-negative, while the byte counters below
        // must be whole.
        for (const char* key : {"down_bps", "up_bps"}) {
            if (auto e = need(n, key, K::Number); !e.empty()) return e;
            if (n[key].number < 0) return std::string("\"") + key + "\" is negative";
        }
        for (const char* key : {"rx_bytes", "tx_bytes"})
            if (auto e = needInt(n, key, u64); !e.empty()) return e;
    }
    if (root.members.count("battery")) {
        const Value& b = root["battery"];
        if (auto e = need(b, "level", K::Number); !e.empty()) return e;
        if (b["level"].number < 0 || b["level"].number > 100) return "\"level\" is not a percentage";
        for (const char* key : {"on_battery", "charging"})
            if (auto e = need(b, key, K::Bool); !e.empty()) return e;
    }
    if (root.members.count("disk")) {
        const Value& d = root["disk"];
        for (const char* key : {"free_bytes", "total_bytes"})
            if (auto e = needInt(d, key, u64); !e.empty()) return e;
        // Compared only after both are known to be whole numbers; an entirely free volume, with
        // the two equal, passes.
        if (d["free_bytes"].number > d["total_bytes"].number) return "more free than the volume holds";
        if (auto e = need(d, "medium", K::String); !e.empty()) return e;
        const std::string& medium = d["medium"].text;
        if (medium != "ssd" && medium != "hdd" && medium != "unknown") return "unknown medium " + medium;
    }
    return {};
}

} // namespace

// On failure out may hold the part read so far, so use it only when the result is empty.
std::string parse(std::string_view json, Value& out)
{
    Parser p;
    p.s = json;
    out = Value();
    if (!p.value(out, 0)) return p.error;
    p.ws();
    // One value must fill the whole text apart from white space around it: "{} {}" is refused.
    if (p.i != json.size()) return "trailing bytes";
    return {};
}

// The order matters: the kind of the root, then the required members, then the optional ones. The
// caller's value is written only once everything has passed.
std::string check(std::string_view json, Value* parsed)
{
    Value root;
    if (auto e = parse(json, root); !e.empty()) return e;
    if (root.kind != Value::Kind::Object) return "not an object";
    using K = Value::Kind;
    for (const char* key : {"temp", "memory"})
        if (auto e = need(root, key, K::Object); !e.empty()) return e;
    for (const char* key : {"cpu_temp_avg", "gpu_temp_avg"})
        if (auto e = need(root["temp"], key, K::Number); !e.empty()) return e;
    for (const char* key : {"ram_total", "ram_usage", "swap_total", "swap_usage"})
        if (auto e = needInt(root["memory"], key, 18446744073709551615.0); !e.empty()) return e;
    // The 0 leaves these entries without a range, so only their being numbers is checked.
    for (const char* key : {"ecpu_usage", "pcpu_usage", "gpu_usage"})
        if (auto e = needArray(root, key, 0); !e.empty()) return e;
    for (const char* key : {"cpu_usage_pct", "cpu_power", "gpu_power", "ane_power", "all_power", "sys_power",
                            "ram_power", "gpu_ram_power"})
        if (auto e = need(root, key, K::Number); !e.empty()) return e;
    // An absent "soc" and a null one are both fine; any other kind must be a complete object.
    if (root.members.count("soc") && root["soc"].kind != K::Null) {
        const Value& soc = root["soc"];
        if (soc.kind != K::Object) return "\"soc\" is not an object";
        for (const char* key : {"chip_name", "mac_model", "ecpu_label", "pcpu_label"})
            if (auto e = need(soc, key, K::String); !e.empty()) return e;
        if (auto e = needInt(soc, "memory_gb", 65535); !e.empty()) return e;
        for (const char* key : {"ecpu_cores", "pcpu_cores", "gpu_cores"})
            if (auto e = needInt(soc, key, 255); !e.empty()) return e;
        for (const char* key : {"ecpu_freqs", "pcpu_freqs", "gpu_freqs"})
            if (auto e = needArray(soc, key, 4294967295.0); !e.empty()) return e;
    }
    // Brimlo's own members: optional for the outside tool's documents, exact when there.
    if (root.members.count("gpus")) {
        if (auto e = need(root, "gpus", K::Array); !e.empty()) return e;
        // Reads g[key] directly, so it may run only after the loop below has found each of these
        // keys to be a string.
        const auto oneOf = [](const Value& g, const char* key, std::initializer_list<const char*> words) {
            for (const char* w : words)
                if (g[key].text == w) return true;
            return false;
        };
        for (const Value& g : root["gpus"].items) {
            if (g.kind != K::Object) return "a GPU is not an object";
            for (const char* key : {"name", "vendor", "driver", "bus", "kind", "state"})
                if (auto e = need(g, key, K::String); !e.empty()) return "GPU: " + e;
            if (auto e = need(g, "partial", K::Bool); !e.empty()) return "GPU: " + e;
            if (!oneOf(g, "vendor", {"intel", "amd", "nvidia"}) || !oneOf(g, "kind", {"integrated", "discrete"}) ||
                !oneOf(g, "state", {"active", "asleep"}))
                return "GPU: a word out of its set";
            // Figures a GPU does not report are left out, so each is checked only when it is
            // there.
            for (const char* key : {"usage", "freq_mhz", "max_freq_mhz", "temp_c", "power_w"})
                if (g.members.count(key))
                    if (auto e = need(g, key, K::Number); !e.empty()) return "GPU: " + e;
            for (const char* key : {"vram_used_bytes", "vram_total_bytes"})
                if (g.members.count(key))
                    if (auto e = needInt(g, key, 18446744073709551615.0); !e.empty()) return "GPU: " + e;
            if (g.members.count("usage") && (g["usage"].number < 0 || g["usage"].number > 1))
                return "GPU: \"usage\" outside 0 to 1";
            // Seven is the count of required members: the six strings above and "partial". A
            // sleeping GPU may therefore carry nothing else, not even a member unknown here.
            if (g["state"].text == "asleep" && g.members.size() != 7) return "GPU: figures of one asleep";
        }
    }
    if (root.members.count("gpu_shown")) {
        if (auto e = needInt(root, "gpu_shown", 1e6); !e.empty()) return e;
        // The number is an index from zero: with two GPUs, 0 and 1 pass and 2 does not, and an
        // empty list accepts none. The presence test must come first, because looking up an absent
        // "gpus" would throw.
        if (!root.members.count("gpus") || root["gpu_shown"].number >= root["gpus"].items.size())
            return "\"gpu_shown\" names no GPU";
    }
    if (root.members.count("npu")) {
        if (auto e = need(root, "npu", K::Object); !e.empty()) return e;
        if (auto e = need(root["npu"], "usage", K::Number); !e.empty()) return "NPU: " + e;
        if (auto e = need(root["npu"], "name", K::String); !e.empty()) return "NPU: " + e;
    }
    if (auto e = checkReadings(root); !e.empty()) return e;
    // Present only where the machine measures them.
    if (root.members.count("fans")) {
        const Value& fans = root["fans"];
        if (fans.kind != K::Object) return "\"fans\" is not an object";
        // Once "fans" is there, its maximum and its list are both required, though the list may be
        // empty.
        if (auto e = needInt(fans, "max_rpm", 18446744073709551615.0); !e.empty()) return e;
        if (auto e = need(fans, "fans", K::Array); !e.empty()) return e;
        for (const Value& fan : fans["fans"].items) {
            if (fan.kind != K::Object) return "a fan is not an object";
            if (auto e = need(fan, "name", K::String); !e.empty()) return e;
            if (auto e = needInt(fan, "rpm", 18446744073709551615.0); !e.empty()) return e;
        }
    }
    if (root.members.count("disk_io")) {
        const Value& io = root["disk_io"];
        if (io.kind != K::Object) return "\"disk_io\" is not an object";
        for (const char* key : {"read_bps", "write_bps"})
            if (auto e = need(io, key, K::Number); !e.empty()) return e;
        for (const char* key : {"read_bytes", "write_bytes"})
            if (auto e = needInt(io, key, 18446744073709551615.0); !e.empty()) return e;
    }
    if (parsed) *parsed = std::move(root);
    return {};
}

} // namespace samplecheck
