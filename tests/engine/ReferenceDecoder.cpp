/*
 * Decodes a sample through Qt's JSON reader and measures decodeSample against the result. The
 * document is parsed whole, each object is wrapped in Members for lookup by converted name, and
 * field() calls chained with && reject the sample at the first required member that is missing or
 * does not convert. compareDecoders gives the same bytes to both decoders and looks for the first
 * difference. If there is one, it rewrites the numbers as the doubles Qt would hold and lets our
 * decoder try once more. No state outlives a call.
 */
#include "ReferenceDecoder.h"

#include "engine/JsonNumber.h"
#include "engine/SampleDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVarLengthArray>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

// Named rather than unnamed: in a unity build these helpers share a source with
// the tests, which have their own toDouble and friends.
namespace referencedecoder {

// An object's members under their converted names; null members count as absent
// (isNull() tells them apart where a null has a meaning of its own).
class Members {
public:
    // Nulls are kept by name only, so find() does not see them. That is why a required member such
    // as cpu_power rejects the sample when it is null, just as when it is absent.
    explicit Members(const QJsonObject& object)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isNull())
                nulls_.append(convertFromSnakeCase(it.key()));
            else
                values_.append({convertFromSnakeCase(it.key()), it.value()});
        }
    }

    // Present, but only as null.
    bool isNull(QLatin1String name) const { return !find(name) && nulls_.contains(name); }

    // The last of several keys converting to the same name wins.
    const QJsonValue* find(QLatin1String name) const
    {
        // QJsonObject iterates in key order, not document order, so "last" means last by key: with
        // both "cpuPower" and "cpu_power" present, the latter wins because '_' sorts after 'P'.
        for (qsizetype i = values_.size() - 1; i >= 0; --i) {
            if (values_[i].first == name)
                return &values_[i].second;
        }
        // The pointers returned above point into values_, so they hold only as long as this
        // Members does.
        return nullptr;
    }

private:
    // Objects here are small; a scan beats hashing.
    QVarLengthArray<std::pair<QString, QJsonValue>, 24> values_;
    QStringList nulls_;
};

// Text is not converted: "4.5" in quotes fails. Like the other scalar converters, it leaves out
// untouched on failure.
bool toDouble(const QJsonValue& v, double& out)
{
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

// A whole number within T's range; 4.0 fits a u8, 256 and 1.5 do not.
template <class T>
bool toUnsigned(const QJsonValue& v, T& out)
{
    if (!v.isDouble())
        return false;
    // The smallest qint64 can serve as the marker because it is negative: a document that really
    // holds it goes on to the double path and is refused there by d < 0.
    constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
    const qint64 exact = v.toInteger(kNotInteger);
    if (exact != kNotInteger) {
        // The sign is tested first, since the cast would turn -1 into a huge unsigned value. For a
        // u8, 255 passes and 256 fails.
        if (exact < 0 || static_cast<std::uint64_t>(exact) > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(exact);
        return true;
    }
    // Beyond qint64 or written with a fraction or exponent.
    const double d = v.toDouble();
    // 1.5 ends here, because floor gives 1.
    if (!std::isfinite(d) || d < 0 || d != std::floor(d))
        return false;
    // The limit is 2^digits, which a double holds exactly: 256 for a u8, 2^64 for a u64. The
    // maximum of a u64 would itself round up to 2^64 as a double, so it could not serve as the
    // bound. The test has to precede the cast, which is undefined for a value out of range.
    if (d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return false;
    out = static_cast<T>(d);
    return true;
}

bool toText(const QJsonValue& v, QString& out)
{
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

// One element that does not convert fails the whole array. The elements before it stay in out, but
// decode() then returns no sample, so nobody sees the half-filled vector. An empty array is valid
// and gives an empty vector.
template <class T, class Convert>
bool toArray(const QJsonValue& v, std::vector<T>& out, Convert convert)
{
    if (!v.isArray())
        return false;
    const QJsonArray array = v.toArray();
    out.clear();
    out.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue element : array) {
        T item{};
        if (!convert(element, item))
            return false;
        out.push_back(item);
    }
    return true;
}

bool toDoubles(const QJsonValue& v, std::vector<double>& out)
{
    return toArray(v, out, toDouble);
}

bool toU32s(const QJsonValue& v, std::vector<std::uint32_t>& out)
{
    return toArray(v, out, toUnsigned<std::uint32_t>);
}

// Reads a required member; false when it is missing or does not convert.
template <class T, class Convert>
bool field(const Members& m, const char* name, T& out, Convert convert)
{
    const QJsonValue* v = m.find(QLatin1String(name));
    // The && keeps convert from running on a null pointer.
    return v && convert(*v, out);
}

// A temperature the tool could not read comes as null: not measured, and the
// sample still counts. Absent or of another kind it rejects the sample as before.
bool readTemperature(const Members& m, const char* name, double& out, bool& measured)
{
    // Has to be asked before field(), which cannot tell null from absent and would reject both. On
    // a successful read the flag is not set to true; it keeps the value the caller gave it.
    if (m.isNull(QLatin1String(name))) {
        out = 0;
        measured = false;
        return true;
    }
    return field(m, name, out, toDouble);
}

bool toTemp(const QJsonValue& v, TempMetrics& t, MeasuredFigures& measured)
{
    if (!v.isObject())
        return false;
    const Members m(v.toObject());
    return readTemperature(m, "cpuTempAvg", t.cpuTempAvg, measured.cpuTemp)
        && readTemperature(m, "gpuTempAvg", t.gpuTempAvg, measured.gpuTemp);
}

// Our own server's list of figures it could not measure ("unmeasured": ["gpu", ...]).
// The outside tool never sends it; anything malformed in it is ignored, like any
// unknown member.
void readUnmeasured(const Members& m, MeasuredFigures& measured)
{
    // Returns nothing because no content of this list can reject the sample. It only clears flags
    // and leaves the figures themselves as they were read.
    const QJsonValue* v = m.find(QLatin1String("unmeasured"));
    if (!v || !v->isArray())
        return;
    for (const QJsonValue name : v->toArray()) {
        // An element that is not a string, such as 7, becomes an empty QString here and matches
        // none of the names.
        const QString figure = name.toString();
        if (figure == QLatin1String("cpu_temp"))
            measured.cpuTemp = false;
        else if (figure == QLatin1String("gpu_temp"))
            measured.gpuTemp = false;
        else if (figure == QLatin1String("power"))
            measured.power = false;
        else if (figure == QLatin1String("sys_power"))
            measured.sysPower = false;
        else if (figure == QLatin1String("gpu"))
            measured.gpu = false;
        else if (figure == QLatin1String("ane"))
            measured.ane = false;
        else if (figure == QLatin1String("memory_kind"))
            measured.memoryKind = false;
    }
}

// Byte counts above 2^63-1 reach toUnsigned as doubles and arrive rounded: 9223372036854775809 is
// stored as 9223372036854775808.
bool toMemory(const QJsonValue& v, MemMetrics& mem)
{
    if (!v.isObject())
        return false;
    const Members m(v.toObject());
    return field(m, "ramTotal", mem.ramTotal, toUnsigned<std::uint64_t>)
        && field(m, "ramUsage", mem.ramUsage, toUnsigned<std::uint64_t>)
        && field(m, "swapTotal", mem.swapTotal, toUnsigned<std::uint64_t>)
        && field(m, "swapUsage", mem.swapUsage, toUnsigned<std::uint64_t>);
}

// Every member is required once there is a soc object, and the field widths set the limits: up to
// 65535 for memoryGb and 255 for each core count. Zero cores and empty frequency lists pass.
bool toSoc(const QJsonValue& v, ChipInfo& s)
{
    if (!v.isObject())
        return false;
    const Members m(v.toObject());
    return field(m, "chipName", s.chipName, toText) && field(m, "macModel", s.macModel, toText)
        && field(m, "memoryGb", s.memoryGb, toUnsigned<std::uint16_t>)
        && field(m, "ecpuCores", s.ecpuCores, toUnsigned<std::uint8_t>)
        && field(m, "pcpuCores", s.pcpuCores, toUnsigned<std::uint8_t>)
        && field(m, "gpuCores", s.gpuCores, toUnsigned<std::uint8_t>)
        && field(m, "ecpuLabel", s.ecpuLabel, toText) && field(m, "pcpuLabel", s.pcpuLabel, toText)
        && field(m, "ecpuFreqs", s.ecpuFreqs, toU32s) && field(m, "pcpuFreqs", s.pcpuFreqs, toU32s)
        && field(m, "gpuFreqs", s.gpuFreqs, toU32s);
}

std::optional<ServerSample> decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Text after the closing brace is a parse error; a document that is an array parses well but
    // is stopped by isObject().
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const Members m(doc.object());

    ServerSample out;
    // field() passes a converter two arguments, so the lambda supplies the third: the flags that a
    // null temperature clears.
    const auto toTempMeasured = [&out](const QJsonValue& v, TempMetrics& t) { return toTemp(v, t, out.measured); };
    // A failure part way leaves out partly filled, which does no harm since it is dropped just
    // below.
    const bool ok = field(m, "temp", out.temp, toTempMeasured) && field(m, "memory", out.memory, toMemory)
        && field(m, "ecpuUsage", out.ecpuUsage, toDoubles) && field(m, "pcpuUsage", out.pcpuUsage, toDoubles)
        && field(m, "cpuUsagePct", out.cpuUsagePct, toDouble) && field(m, "gpuUsage", out.gpuUsage, toDoubles)
        && field(m, "cpuPower", out.cpuPower, toDouble) && field(m, "gpuPower", out.gpuPower, toDouble)
        && field(m, "anePower", out.anePower, toDouble) && field(m, "allPower", out.allPower, toDouble)
        && field(m, "sysPower", out.sysPower, toDouble) && field(m, "ramPower", out.ramPower, toDouble)
        && field(m, "gpuRamPower", out.gpuRamPower, toDouble);
    if (!ok)
        return std::nullopt;

    // The one optional block: absent or null leaves out.soc empty, while a soc that is there but
    // does not convert costs the whole sample.
    if (const QJsonValue* soc = m.find(QLatin1String("soc"))) {
        ChipInfo info;
        if (!toSoc(*soc, info))
            return std::nullopt;
        out.soc = std::move(info);
    }
    // Flags already cleared by null temperatures stay cleared, since the list can only add to
    // them.
    readUnmeasured(m, out.measured);
    return out;
}

// Bit for bit: the first field in which two samples differ, or nothing.
std::string sampleDifference(const ServerSample& a, const ServerSample& b)
{
    // Comparing bits rather than values is stricter than ==: 0.0 and -0.0 count as different,
    // while two NaNs with the same bits count as equal.
    const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
    const auto sameDoubles = [&bits](const std::vector<double>& x, const std::vector<double>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (bits(x[i]) != bits(y[i]))
                return false;
        }
        return true;
    };
    const struct {
        const char* name;
        double a;
        double b;
    } doubles[] = {
        {"cpuTempAvg", a.temp.cpuTempAvg, b.temp.cpuTempAvg}, {"gpuTempAvg", a.temp.gpuTempAvg, b.temp.gpuTempAvg},
        {"cpuUsagePct", a.cpuUsagePct, b.cpuUsagePct},         {"cpuPower", a.cpuPower, b.cpuPower},
        {"gpuPower", a.gpuPower, b.gpuPower},                   {"anePower", a.anePower, b.anePower},
        {"allPower", a.allPower, b.allPower},                   {"sysPower", a.sysPower, b.sysPower},
        {"ramPower", a.ramPower, b.ramPower},                   {"gpuRamPower", a.gpuRamPower, b.gpuRamPower},
    };
    for (const auto& d : doubles) {
        if (bits(d.a) != bits(d.b)) {
            char text[120];
            // Seventeen significant digits are enough to print two different doubles differently,
            // so the message does not show the same number twice unless both are NaN.
            std::snprintf(text, sizeof text, "%s: %.17g vs %.17g", d.name, d.a, d.b);
            return text;
        }
    }
    if (!sameDoubles(a.ecpuUsage, b.ecpuUsage))
        return "ecpuUsage";
    if (!sameDoubles(a.pcpuUsage, b.pcpuUsage))
        return "pcpuUsage";
    if (!sameDoubles(a.gpuUsage, b.gpuUsage))
        return "gpuUsage";
    if (a.memory.ramTotal != b.memory.ramTotal || a.memory.ramUsage != b.memory.ramUsage
        || a.memory.swapTotal != b.memory.swapTotal || a.memory.swapUsage != b.memory.swapUsage)
        return "memory";
    if (a.measured != b.measured)
        return "measured";
    // Has to come before the next comparison, which dereferences b.soc after looking only at
    // a.soc.
    if (a.soc.has_value() != b.soc.has_value())
        return "soc presence";
    // The text names the chips only. Two equal names here mean that some other part of the
    // description differs.
    if (a.soc && !(*a.soc == *b.soc))
        return "soc: " + a.soc->chipName.toStdString() + " / " + b.soc->chipName.toStdString();
    return {};
}


// Qt keeps a plain integer literal (no point, no exponent) as an integer when it fits.
bool qtReadsExactly(std::string_view number)
{
    // 4.0 and 1e3 are whole numbers, but the way they are written sends them through a double.
    if (number.find_first_of(".eE") != std::string_view::npos)
        return false;
    std::int64_t value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // Both conditions count: the digits must fit 64 signed bits and be used up to the last one.
    // 9223372036854775807 passes, 9223372036854775808 is out of range.
    return result.ec == std::errc() && result.ptr == number.data() + number.size();
}

} // namespace referencedecoder

std::optional<ServerSample> referenceDecodeSample(const QByteArray& json)
{
    return referencedecoder::decode(json);
}

QByteArray numbersAsReadThroughDoubles(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size());
    const auto* p = reinterpret_cast<const unsigned char*>(json.constData());
    const auto* end = p + json.size();
    // Digits inside strings, as in "M3", must not be taken for numbers, so the loop tracks whether
    // it is between quotes.
    bool inString = false;
    while (p < end) {
        const unsigned char c = *p;
        if (inString) {
            out += static_cast<char>(c);
            ++p;
            // The byte after a backslash is copied unread; otherwise an escaped quote would seem
            // to end the string and the rest of the document would be read inside out.
            if (c == '\\' && p < end)
                out += static_cast<char>(*p++);
            else if (c == '"')
                inString = false;
            continue;
        }
        // Only the state changes here; the quote itself is copied at the bottom of the loop.
        if (c == '"')
            inString = true;
        if (c == '-' || (c >= '0' && c <= '9')) {
            // When no number can be scanned, the byte is copied like any other, so malformed text
            // is passed on rather than repaired.
            if (const unsigned char* numberEnd = scanJsonNumber(p, end)) {
                const std::string_view number(reinterpret_cast<const char*>(p), static_cast<size_t>(numberEnd - p));
                if (referencedecoder::qtReadsExactly(number)) {
                    out.append(number.data(), static_cast<qsizetype>(number.size()));
                } else {
                    // The shortest form of a double takes at most 24 characters, so the buffer is
                    // large enough.
                    char text[32];
                    // Without a precision, to_chars writes the shortest text that reads back as
                    // the same double: 12.50 becomes 12.5 and 1e2 becomes 100.
                    const auto written = std::to_chars(text, text + sizeof text, jsonNumberValue(number));
                    out.append(text, written.ptr - text);
                }
                p = numberEnd;
                continue;
            }
        }
        out += static_cast<char>(c);
        ++p;
    }
    return out;
}

DecoderComparison compareDecoders(const QByteArray& json)
{
    const auto difference = [](const std::optional<ServerSample>& ours, const std::optional<ServerSample>& reference) {
        // Two rejections count as agreement: this test passes over them and the next line returns
        // an empty string.
        if (ours.has_value() != reference.has_value())
            return std::string(ours ? "accepted, the reference rejects" : "rejected, the reference accepts");
        return ours ? referencedecoder::sampleDifference(*ours, *reference) : std::string();
    };
    const auto ours = decodeSample(json);
    const auto reference = referenceDecodeSample(json);
    DecoderComparison result{ours.has_value(), difference(ours, reference)};
    if (result.difference.empty())
        return result;
    // For example, a ram_total of 18446744073709551615 is accepted by our decoder, while the
    // reference sees 2^64 and rejects it. Rewritten as that double, the number is too large for
    // ours as well, and the two agree.
    const QByteArray rounded = numbersAsReadThroughDoubles(json);
    // Only our decoder runs again, because the reference already read the original through
    // doubles. If the rewriting changed nothing, a second run would only repeat the first
    // difference. The accepted flag keeps the verdict on the original document.
    if (rounded != json && difference(decodeSample(rounded), reference).empty())
        result.difference.clear();
    return result;
}
