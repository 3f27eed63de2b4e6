/*
 * Feeds decodeSample the fixture sample.json, whole or altered, along with a few documents that
 * are no samples, and checks both the verdict and the fields a case is about. withMember alters
 * the parsed object and writes it out again; withLiteral patches the written text, for number
 * spellings that would not survive such a round trip. Separate tests cover the key conversion on
 * its own and the figures ChipInfo derives from core counts, labels and clock steps.
 */
#include "MonitorFixture.h"

#include "engine/SampleDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Parses the fixture anew on each call, so a case can alter its copy without affecting the others.
QJsonObject sampleObject()
{
    return QJsonDocument::fromJson(readFixture(QStringLiteral("sample.json"))).object();
}

// Compact form puts the value right after the colon, and withLiteral depends on that to find it.
QByteArray encode(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sets (or with an undefined value removes) a member, "soc.gpu_freqs" style.
QByteArray withMember(const QString& path, const QJsonValue& value)
{
    QJsonObject root = sampleObject();
    // Paths have one or two parts; anything after a second dot would be ignored.
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        // Both arms of the ?: must have the same type. remove() returns void, so the assignment is
        // cast to void as well.
        value.isUndefined() ? root.remove(path) : void(root[path] = value);
    } else {
        // toObject() returns a copy, so the altered object has to be stored back into root below
        // or the edit would be lost.
        QJsonObject inner = root[parts[0]].toObject();
        value.isUndefined() ? inner.remove(parts[1]) : void(inner[parts[1]] = value);
        root[parts[0]] = inner;
    }
    return encode(root);
}

// Replaces the literal text of one member, for numbers JSON writers would not produce.
QByteArray withLiteral(const char* key, const char* literal)
{
    QByteArray json = encode(sampleObject());
    // The quotes and colon make this match a whole key only. The first match is used at whatever
    // depth it lies, so "ecpu_cores" is found inside soc without a path. The key has to exist in
    // the fixture.
    const QByteArray needle = QByteArray("\"") + key + "\":";
    const qsizetype at = json.indexOf(needle) + needle.size();
    qsizetype end = at;
    // The value is taken to end at the next comma or brace, which suits plain numbers but not
    // arrays or text containing commas. With the literal 4.0, the member ends up as
    // "ecpu_cores":4.0 and whatever follows it is unchanged.
    while (end < json.size() && json[end] != ',' && json[end] != '}')
        ++end;
    return json.replace(at, end - at, literal);
}

struct DecodeCase {
    const char* name;
    QByteArray json;
    bool accepted;
    // The empty default lets a case leave this out when the verdict alone matters, as it does for
    // rejected documents.
    std::function<void(const ServerSample&)> check = {};
};

// Goes down into nested objects, so the members of temp, memory and soc are renamed too. Arrays
// are copied as they are, and only keys change, not values.
QJsonObject camelCased(const QJsonObject& o)
{
    QJsonObject out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value().isObject() ? QJsonValue(camelCased(it.value().toObject())) : it.value();
        out[convertFromSnakeCase(it.key())] = v;
    }
    return out;
}

} // namespace

TEST(SampleDecoder, DocumentsAreAcceptedOrRejectedWhole)
{
    // Undefined tells withMember to remove the member, whereas Null writes an explicit null; the
    // cases below need both.
    const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
    const DecodeCase cases[] = {
        {"typical sample", readFixture(QStringLiteral("sample.json")), true,
         [](const ServerSample& s) {
             EXPECT_DOUBLE_EQ(s.cpuUsagePct, 0.36515151515151517);
             // 24 × 1024³ bytes, in step with the memoryGb of 24 checked below.
             EXPECT_EQ(s.memory.ramTotal, 25769803776u);
             EXPECT_DOUBLE_EQ(s.gpuRamPower, 0.00231012725830078);
             // A failed ASSERT returns from this lambda only, which is enough to keep the lines
             // after it from dereferencing an empty soc.
             ASSERT_TRUE(s.soc);
             EXPECT_EQ(s.soc->chipName, QStringLiteral("Apple M3 Max"));
             EXPECT_EQ(s.soc->memoryGb, 24);
             EXPECT_EQ(s.soc->pcpuFreqs.size(), 23u);
         }},
        {"keys in the fields' own form", encode(camelCased(sampleObject())), true,
         [](const ServerSample& s) {
             // The same figures must come out when the keys are already camel-cased, since
             // conversion leaves such names alone.
             EXPECT_DOUBLE_EQ(s.cpuPower, 4.562345027923584);
             EXPECT_EQ(s.memory.swapUsage, 1073741824u);
             ASSERT_TRUE(s.soc);
             EXPECT_EQ(s.soc->gpuCores, 40);
         }},
        {"soc null", withMember(QStringLiteral("soc"), QJsonValue::Null), true,
         [](const ServerSample& s) { EXPECT_FALSE(s.soc); }},
        {"soc absent", withMember(QStringLiteral("soc"), absent), true,
         [](const ServerSample& s) { EXPECT_FALSE(s.soc); }},
        {"soc without gpu_freqs", withMember(QStringLiteral("soc.gpu_freqs"), absent), false},
        {"soc not an object", withMember(QStringLiteral("soc"), QStringLiteral("M3")), false},
        {"empty ecpu_usage", withMember(QStringLiteral("ecpu_usage"), QJsonArray()), true,
         [](const ServerSample& s) {
             // With no elements there is neither a clock nor a share to read, and both derived
             // figures fall back to 0.
             EXPECT_EQ(s.ecpuPct(), 0);
             EXPECT_EQ(s.ecpuFreqMHz(), 0);
         }},
        {"one-element gpu_usage", withMember(QStringLiteral("gpu_usage"), QJsonArray{1200}), true,
         [](const ServerSample& s) {
             // The first element is the clock and the second the share in use. With 1200 alone the
             // clock is still known, while the share reads 0.
             EXPECT_EQ(s.gpuPct(), 0);
             EXPECT_EQ(s.gpuFreqMHz(), 1200);
         }},
        {"extra time stamp ignored", withMember(QStringLiteral("sampled_at"), 1714641267), true},
        {"ram_total 0", withMember(QStringLiteral("memory.ram_total"), 0), true,
         [](const ServerSample& s) { EXPECT_EQ(s.ramPct(), 0); }},
        {"cpu_power missing", withMember(QStringLiteral("cpu_power"), absent), false},
        {"cpu_power null", withMember(QStringLiteral("cpu_power"), QJsonValue::Null), false},
        {"cpu_power as text", withMember(QStringLiteral("cpu_power"), QStringLiteral("4.5")), false},
        {"temp missing a field", withMember(QStringLiteral("temp.gpu_temp_avg"), absent), false},
        {"the real tool's figures all count as measured", readFixture(QStringLiteral("sample.json")), true,
         [](const ServerSample& s) { EXPECT_EQ(s.measured, MeasuredFigures{}); }},
        // A null temperature keeps the sample; only that figure is not measured.
        {"gpu_temp_avg null", withMember(QStringLiteral("temp.gpu_temp_avg"), QJsonValue::Null), true,
         [](const ServerSample& s) {
             // Flags not named here keep their defaults, so the comparison also proves that no
             // other figure was marked as unmeasured.
             EXPECT_EQ(s.measured, (MeasuredFigures{.gpuTemp = false}));
             EXPECT_DOUBLE_EQ(s.temp.cpuTempAvg, 47.3125);
             // A null temperature is stored as 0, so the flag alone tells it from a real reading
             // of zero.
             EXPECT_EQ(s.temp.gpuTempAvg, 0);
         }},
        {"both temperatures null",
         withMember(QStringLiteral("temp"), QJsonObject{{"cpu_temp_avg", QJsonValue::Null},
                                                        {"gpu_temp_avg", QJsonValue::Null}}),
         true, [](const ServerSample& s) { EXPECT_EQ(s.measured, (MeasuredFigures{.cpuTemp = false, .gpuTemp = false})); }},
        {"temperature as text", withMember(QStringLiteral("temp.cpu_temp_avg"), QStringLiteral("n/a")), false},
        {"temp itself null", withMember(QStringLiteral("temp"), QJsonValue::Null), false},
        {"unmeasured list", withMember(QStringLiteral("unmeasured"), QJsonArray{"gpu", "power", "cpu_temp"}), true,
         [](const ServerSample& s) {
             // C++20 requires designators in the order the members are declared, which is why this
             // does not follow the order of the list in the document.
             EXPECT_EQ(s.measured, (MeasuredFigures{.cpuTemp = false, .power = false, .gpu = false}));
             EXPECT_DOUBLE_EQ(s.sysPower, 13.409576416015625); // the numbers themselves stay
         }},
        {"unmeasured empty", withMember(QStringLiteral("unmeasured"), QJsonArray{}), true,
         [](const ServerSample& s) { EXPECT_EQ(s.measured, MeasuredFigures{}); }},
        // An extension member the app does not understand never costs the sample.
        {"unmeasured with unknown names", withMember(QStringLiteral("unmeasured"), QJsonArray{"npu", 7, "gpu_temp"}),
         true, [](const ServerSample& s) { EXPECT_EQ(s.measured, (MeasuredFigures{.gpuTemp = false})); }},
        {"unmeasured: what only the outside tool's chips have",
         withMember(QStringLiteral("unmeasured"), QJsonArray{"sys_power", "ane", "memory_kind"}), true,
         [](const ServerSample& s) {
             EXPECT_EQ(s.measured, (MeasuredFigures{.sysPower = false, .ane = false, .memoryKind = false}));
         }},
        {"unmeasured not a list", withMember(QStringLiteral("unmeasured"), QStringLiteral("gpu")), true,
         [](const ServerSample& s) { EXPECT_EQ(s.measured, MeasuredFigures{}); }},
        {"ecpu_cores 255", withMember(QStringLiteral("soc.ecpu_cores"), 255), true},
        {"ecpu_cores 256", withMember(QStringLiteral("soc.ecpu_cores"), 256), false},
        {"ecpu_cores written 4.0", withLiteral("ecpu_cores", "4.0"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.soc->ecpuCores, 4); }},
        {"gpu_cores 2.5", withMember(QStringLiteral("soc.gpu_cores"), 2.5), false},
        {"memory_gb 65535", withMember(QStringLiteral("soc.memory_gb"), 65535), true},
        {"memory_gb 65536", withMember(QStringLiteral("soc.memory_gb"), 65536), false},
        {"ram_usage negative", withMember(QStringLiteral("memory.ram_usage"), -1), false},
        {"ram_total beyond 64 bits", withLiteral("ram_total", "18446744073709551616"), false},
        {"ram_total near 2^63", withLiteral("ram_total", "9223372036854775807"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.memory.ramTotal, 9223372036854775807u); }},
        // Whole numbers are read from their digits, not through a double that would
        // round them: exact up to the very top of the width.
        {"ram_total 2^64-1 written out", withLiteral("ram_total", "18446744073709551615"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.memory.ramTotal, 18446744073709551615u); }},
        {"ram_total 2^63+1", withLiteral("ram_total", "9223372036854775809"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.memory.ramTotal, 9223372036854775809u); }},
        {"ram_total 2^64-1 with an exponent", withLiteral("ram_total", "1.8446744073709551615e19"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.memory.ramTotal, 18446744073709551615u); }},
        {"ram_total 1e19", withLiteral("ram_total", "1e19"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.memory.ramTotal, 10000000000000000000u); }},
        {"ecpu_cores a hair above 4", withLiteral("ecpu_cores", "4.00000000000000000001"), false},
        {"ecpu_cores 255.000 written long", withLiteral("ecpu_cores", "25500000000000000000000e-20"), true,
         [](const ServerSample& s) { EXPECT_EQ(s.soc->ecpuCores, 255); }},
        {"negative frequency step", withMember(QStringLiteral("soc.ecpu_freqs"), QJsonArray{600, -1}), false},
        {"text in a Double array", withMember(QStringLiteral("pcpu_usage"), QJsonArray{3228, "busy"}), false},
        {"exponent Double", withLiteral("sys_power", "1.2e1"), true,
         [](const ServerSample& s) { EXPECT_DOUBLE_EQ(s.sysPower, 12); }},
        {"not JSON", QByteArray("<html>busy</html>"), false},
        {"an array", QByteArray("[1, 2]"), false},
        {"trailing garbage", readFixture(QStringLiteral("sample.json")) + "}", false},
        {"empty", QByteArray(), false},
    };
    for (const DecodeCase& c : cases) {
        // Adds the case name to each failure below, including those raised inside check.
        SCOPED_TRACE(c.name);
        const auto sample = decodeSample(c.json);
        // A wrong verdict ends the whole test here, so the cases after it do not run.
        ASSERT_EQ(sample.has_value(), c.accepted);
        if (sample && c.check)
            c.check(*sample);
    }
}

TEST(SampleDecoder, SnakeCaseKeysConvertAsDocumented)
{
    // Underscores at either end are kept and only those between words are dropped, even when
    // doubled. Words are lowercased and all but the first are capitalised, so CPU_POWER becomes
    // cpuPower. A key without inner underscores is left alone; otherwise cpuUsagePct would lose
    // its capitals.
    const std::pair<const char*, const char*> cases[] = {
        {"cpu_usage_pct", "cpuUsagePct"}, {"gpu_ram_power", "gpuRamPower"}, {"memory_gb", "memoryGb"},
        {"cpuUsagePct", "cpuUsagePct"},   {"temp", "temp"},                  {"_ram_total_", "_ramTotal_"},
        {"__", "__"},                     {"_temp", "_temp"},                {"temp_", "temp_"},
        {"ram__total", "ramTotal"},       {"CPU_POWER", "cpuPower"},         {"", ""},
        // Beyond ASCII the case tables apply.
        {"\xC9" "CPU_\xFC" "ber", "\xE9" "cpu\xDC" "ber"},
    };
    // fromLatin1 makes one character of each byte, so \xC9 is É and must become é, while \xFC is ü
    // and must become Ü at the start of the second word. The literals are split after each escape
    // because a following C or b would be read as a further hex digit.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(convertFromSnakeCase(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(ServerSample, DerivedFiguresOfTheChipDescription)
{
    // One object serves all the blocks below, so each starts from the values the previous one left
    // behind.
    ChipInfo soc;
    soc.ecpuCores = 4;
    soc.pcpuCores = 6;
    soc.gpuCores = 10;
    soc.ecpuLabel = QStringLiteral("E");
    soc.pcpuLabel = QStringLiteral("P");
    EXPECT_EQ(soc.coreLabel(), QStringLiteral("4E+6P+10GPU"));
    // Labels are the server's text: a placeholder inside one is just text.
    const struct {
        // These labels look like the markers of QString::arg. If labels were filled in one after
        // another, the "%3" in the first row could be replaced by a later argument; it has to come
        // out untouched.
        const char* ecpu;
        const char* pcpu;
        const char* expected;
    } labels[] = {
        {"%3", "P", "4%3+6P+10GPU"},
        {"%1", "%2", "4%1+6%2+10GPU"},
        {"E%", "%%", "4E%+6%%+10GPU"},
        {"", "", "4+6+10GPU"},
    };
    for (const auto& c : labels) {
        soc.ecpuLabel = QString::fromUtf8(c.ecpu);
        soc.pcpuLabel = QString::fromUtf8(c.pcpu);
        EXPECT_EQ(soc.coreLabel(), QString::fromUtf8(c.expected)) << c.expected;
    }
    // Only what is known: a cluster or a GPU of no cores is no such part.
    const struct {
        // With both clusters present, each count carries its label. With only one, the label gives
        // way to "cores", or "core" for a count of 1. The GPU part is added only when it has
        // cores, and the plus sign only between two parts, so three zeros give an empty string.
        int e, p, gpu;
        const char* expected;
    } counts[] = {
        {0, 15, 0, "15 cores"}, {8, 0, 0, "8 cores"}, {0, 1, 0, "1 core"}, {4, 8, 0, "4E+8P"},
        {0, 16, 12, "16 cores+12GPU"}, {0, 0, 10, "10GPU"}, {0, 0, 0, ""},
    };
    // The loop above ended with empty labels; without this reset, {4, 8, 0} would give "4+8"
    // instead of "4E+8P".
    soc.ecpuLabel = QStringLiteral("E");
    soc.pcpuLabel = QStringLiteral("P");
    for (const auto& c : counts) {
        soc.ecpuCores = static_cast<std::uint8_t>(c.e);
        soc.pcpuCores = static_cast<std::uint8_t>(c.p);
        soc.gpuCores = static_cast<std::uint8_t>(c.gpu);
        EXPECT_EQ(soc.coreLabel(), QString::fromUtf8(c.expected)) << c.expected;
    }
    // No steps listed: no top clock, rather than another chip's.
    EXPECT_EQ(soc.ecpuMaxMHz(), std::nullopt);
    EXPECT_EQ(soc.pcpuMaxMHz(), std::nullopt);
    EXPECT_EQ(soc.gpuMaxMHz(), std::nullopt);

    // The CPU figures take the list in the order given: 1000 is expected here although 2064 is
    // higher.
    soc.ecpuFreqs = {600, 2064, 1000}; // the last step, not the largest
    soc.pcpuFreqs = {4056};
    // Steps of 0 do not count as clocks, so a GPU list holding only zeros is treated like an empty
    // one.
    soc.gpuFreqs = {0, 0, 0};
    EXPECT_EQ(soc.ecpuMaxMHz(), 1000);
    EXPECT_EQ(soc.pcpuMaxMHz(), 4056);
    EXPECT_EQ(soc.gpuMaxMHz(), std::nullopt);
    soc.gpuFreqs = {0, 1398, 1470, 338};
    // Unlike the CPU clusters, the GPU reports its largest step wherever it stands: 1470, not the
    // final 338.
    EXPECT_EQ(soc.gpuMaxMHz(), 1470);
}
