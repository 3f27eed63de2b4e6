/*
 * Turns the bytes of one JSON sample into a ServerSample, or into nothing when a required part
 * does not fit. decodeSample() has SampleJson index the text into a flat list of nodes, keeping
 * just the members named in the table here; Members then maps one object's nodes to those names,
 * and Reader converts single nodes to typed values. Required members are read first and a failure
 * there ends the decoding; the optional ones follow and can merely leave their figures out.
 * Members and Reader hold references to the SampleJson, so it has to outlive them.
 */
#include "engine/SampleDecoder.h"

#include "engine/SampleJson.h"
#include "figures/Catalogue.h"
#include "figures/Wire.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace {

// Every member name the sample's objects are read by. A member under any other name
// is checked but not kept.
enum Name : int {
    // The values are positions in kNameTexts and kWireNames, so a new name goes to the same place
    // in all three; the assertion below compares the two tables with each other and does not see
    // this order. GpuName is the plain member "name", read for a GPU entry and for the npu object
    // alike.
    Temp, Memory, EcpuUsage, PcpuUsage, CpuUsagePct, GpuUsage, CpuPower, GpuPower, AnePower, AllPower,
    SysPower, RamPower, GpuRamPower, Soc, Unmeasured,
    CpuTempAvg, GpuTempAvg,
    RamTotal, RamUsage, SwapTotal, SwapUsage,
    ChipName, MacModel, MemoryGb, EcpuCores, PcpuCores, GpuCores, EcpuLabel, PcpuLabel, EcpuFreqs, PcpuFreqs,
    GpuFreqs,
    Network, DownBps, UpBps, Battery, Level, OnBattery, Charging, Disk, FreeBytes, TotalBytes, Medium,
    Fans, MaxRpm, DiskIo, ReadBps, WriteBps,
    Gpus, GpuShown, GpuName, Kind, State, Npu, Usage,
    NameCount
};

constexpr std::array<std::string_view, NameCount> kNameTexts{
    "temp", "memory", "ecpuUsage", "pcpuUsage", "cpuUsagePct", "gpuUsage", "cpuPower", "gpuPower", "anePower",
    "allPower", "sysPower", "ramPower", "gpuRamPower", "soc", "unmeasured",
    "cpuTempAvg", "gpuTempAvg",
    "ramTotal", "ramUsage", "swapTotal", "swapUsage",
    "chipName", "macModel", "memoryGb", "ecpuCores", "pcpuCores", "gpuCores", "ecpuLabel", "pcpuLabel",
    "ecpuFreqs", "pcpuFreqs", "gpuFreqs",
    "network", "downBps", "upBps", "battery", "level", "onBattery", "charging", "disk", "freeBytes", "totalBytes",
    "medium", "fans", "maxRpm", "diskIo", "readBps", "writeBps",
    "gpus", "gpuShown", "name", "kind", "state", "npu", "usage",
};
// Members sets bit 1 << name in its masks; a 65th name would stand at position 64, and shifting a
// 64-bit value by 64 is undefined.
static_assert(NameCount <= 64, "names are tracked in one 64-bit mask");

// The same names as the server writes them (figures/Wire.h), in the table's order.
constexpr std::array<std::string_view, NameCount> kWireNames{
    wire::key::temp, wire::key::memory, wire::key::ecpuUsage, wire::key::pcpuUsage, wire::key::cpuUsagePct,
    wire::key::gpuUsage, wire::key::cpuPower, wire::key::gpuPower, wire::key::anePower, wire::key::allPower,
    wire::key::sysPower, wire::key::ramPower, wire::key::gpuRamPower, wire::key::soc, wire::key::unmeasured,
    wire::key::cpuTempAvg, wire::key::gpuTempAvg,
    wire::key::ramTotal, wire::key::ramUsage, wire::key::swapTotal, wire::key::swapUsage,
    wire::key::chipName, wire::key::macModel, wire::key::memoryGb, wire::key::ecpuCores, wire::key::pcpuCores,
    wire::key::gpuCores, wire::key::ecpuLabel, wire::key::pcpuLabel, wire::key::ecpuFreqs, wire::key::pcpuFreqs,
    wire::key::gpuFreqs,
    wire::key::network, wire::key::downBps, wire::key::upBps, wire::key::battery, wire::key::level,
    wire::key::onBattery, wire::key::charging, wire::key::disk, wire::key::freeBytes, wire::key::totalBytes,
    wire::key::medium, wire::key::fans, wire::key::maxRpm, wire::key::diskIo, wire::key::readBps, wire::key::writeBps,
    wire::key::gpus, wire::key::gpuShown, wire::key::name, wire::key::kind, wire::key::state, wire::key::npu,
    wire::key::usage,
};

// "cpuUsagePct" is "cpu_usage_pct" on the wire.
constexpr bool camelIsSnake(std::string_view camel, std::string_view snake)
{
    // j is the position in snake. With cpuUsagePct, "cpu" takes j to 3, the U consumes "_u" for 5,
    // "sage" leads to 9, the P consumes "_p" for 11, and "ct" ends at 13, the length of
    // cpu_usage_pct.
    std::size_t j = 0;
    for (const char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            // Adding 32 turns an ASCII capital into its small letter. The bound is tested on j + 1
            // because two characters are read.
            if (j + 1 >= snake.size() || snake[j] != '_' || snake[j + 1] != c + 32)
                return false;
            j += 2;
        } else {
            if (j >= snake.size() || snake[j] != c)
                return false;
            ++j;
        }
    }
    // Leftover wire text is a mismatch too: "cpu" against "cpu_power" stops at 3 of 9.
    return j == snake.size();
}

// Evaluated during compilation, entry by entry, so a misspelt or shifted entry in one of the two
// tables stops the build.
constexpr bool namesAreTheWires()
{
    for (std::size_t i = 0; i < kNameTexts.size(); ++i) {
        if (!camelIsSnake(kNameTexts[i], kWireNames[i]))
            return false;
    }
    return true;
}
static_assert(namesAreTheWires(), "every member is read by the name the server writes it under");

// match() gives a position in kNameTexts, used directly as a Name, or a negative number for a key
// that is not in the table.
constexpr KeyNames kNames(kNameTexts);

// Where the catalogue's own figures stand in the sample, by the names above: found
// once. A name the table lacks leaves its figure out (WireContract fails then).
struct WireSlot {
    Figure figure;
    Name object;
    Name member;
};

const std::vector<WireSlot>& wireSlots()
{
    // A function-local static is initialised once even when several threads decode at the same
    // time; afterwards the table is only read.
    static const std::vector<WireSlot> table = [] {
        std::vector<WireSlot> found;
        for (const FigureSpec& row : Catalogue::all()) {
            // A row without a wire object has no place in the sample to be read from by name.
            if (row.wireObject.empty())
                continue;
            // The catalogue holds the wire's spelling, matched by the same rules as a document's
            // keys; false says the text contains no backslash escapes.
            const int object = kNames.match(row.wireObject, false);
            const int member = kNames.match(row.wireMember, false);
            if (object >= 0 && member >= 0)
                found.push_back({row.id, static_cast<Name>(object), static_cast<Name>(member)});
        }
        return found;
    }();
    return table;
}

using NodeKind = SampleJson::Kind;
using Node = SampleJson::Node;

// An object's members by name; null members count as absent (isNull() tells them
// apart where a null has a meaning of its own). Of several keys converting to one
// name the last in key order wins, and of identical keys the later one: the order
// in which a JSON object sorts and merges its keys.
class Members {
public:
    // One pass records the first node of each name and marks the names met again; a second pass
    // over the names seen then settles repeats and nulls. The index must be that of an object
    // node. Its members all carry a name of 0 or more, because SampleJson::read() stores no
    // others, so the shift by name is defined.
    Members(const SampleJson& doc, qsizetype object)
        : doc_(doc)
    {
        value_.fill(-1);
        std::uint64_t seen = 0;
        std::uint64_t repeated = 0;
        // One past the last node inside the object. Stepping by next(i) passes over whatever a
        // member contains, so nested members are not mistaken for this object's own.
        const qsizetype end = doc.next(object);
        for (qsizetype i = object + 1; i < end; i = doc.next(i)) {
            const int name = doc[i].name;
            const std::uint64_t bit = std::uint64_t{1} << name;
            if (seen & bit) {
                repeated |= bit;
            } else {
                seen |= bit;
                value_[static_cast<std::size_t>(name)] = i;
            }
        }
        // left & (left - 1) clears the lowest set bit, so the loop runs once per name present:
        // 0b10100 gives names 2 and 4.
        for (std::uint64_t left = seen; left != 0; left &= left - 1) {
            const int name = std::countr_zero(left);
            const std::uint64_t bit = std::uint64_t{1} << name;
            qsizetype& value = value_[static_cast<std::size_t>(name)];
            // A repeated name goes to resolve() even if its first value is null, since another key
            // may still supply a value.
            if (repeated & bit)
                value = resolve(object, end, name);
            else if (value >= 0 && doc[value].kind == NodeKind::Null)
                value = -1, nulls_ |= bit;
        }
    }

    // Present, but only as null.
    bool isNull(Name name) const { return nulls_ & (std::uint64_t{1} << name); }

    // The member's value node, or -1.
    qsizetype find(Name name) const { return value_[static_cast<std::size_t>(name)]; }

private:
    // Rare: a hostile or odd peer repeats a name.
    qsizetype resolve(qsizetype object, qsizetype end, int name)
    {
        // Keys are decoded to text because order and equality are those of the keys as the peer
        // wrote them, escapes undone, not of the name they convert to.
        struct Candidate {
            QString key;
            qsizetype index;
        };
        QVarLengthArray<Candidate, 4> candidates;
        for (qsizetype i = object + 1; i < end; i = doc_.next(i)) {
            if (doc_[i].name == name)
                candidates.append({doc_.key(doc_[i]), i});
        }
        // The sort must be stable: identical keys keep their document order, which lets the loop
        // below take the last of them. 'P' sorts before '_', so where cpuPower and cpu_power both
        // stand for one name, the value under cpu_power wins.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
        qsizetype value = -1;
        bool null = false;
        for (qsizetype k = 0; k < candidates.size(); ++k) {
            if (k + 1 < candidates.size() && candidates[k + 1].key == candidates[k].key)
                continue; // a later identical key replaces this one
            // A null does not displace a value from a different key: cpuPower 2 followed by
            // cpu_power null yields 2. The name counts as null only if none of the different keys
            // ends up with a value.
            if (doc_[candidates[k].index].kind == NodeKind::Null)
                null = true;
            else
                value = candidates[k].index;
        }
        if (value < 0 && null)
            nulls_ |= std::uint64_t{1} << name;
        return value;
    }

    const SampleJson& doc_;
    // Indexed by Name: the node of the member's value, or -1 when it is absent or null. nulls_
    // holds the bit that tells those two apart.
    std::array<qsizetype, NameCount> value_{};
    std::uint64_t nulls_ = 0;
};

// Reads values out of one document by the sample's type rules.
class Reader {
public:
    explicit Reader(const SampleJson& doc)
        : doc_(doc)
    {
    }

    bool toDouble(qsizetype i, double& out) const
    {
        if (doc_[i].kind != NodeKind::Number)
            return false;
        out = doc_.number(doc_[i]);
        return true;
    }

    // A whole number within T's range, read exactly: 4.0 fits a u8, 256 and 1.5 do not.
    template <class T>
    bool toUnsigned(qsizetype i, T& out) const
    {
        std::uint64_t value = 0;
        if (doc_[i].kind != NodeKind::Number || !doc_.wholeNumber(doc_[i], std::numeric_limits<T>::max(), value))
            return false;
        // wholeNumber() has compared the value with T's maximum, so the narrowing cast loses
        // nothing.
        out = static_cast<T>(value);
        return true;
    }

    bool toText(qsizetype i, QString& out) const
    {
        if (doc_[i].kind != NodeKind::String)
            return false;
        out = doc_.text(doc_[i]);
        return true;
    }

    // Runs convert on each direct element and gives up at the first one it refuses, so a single
    // null among numbers fails the whole array. An empty array succeeds with an empty vector.
    // After a failure out holds the elements read so far; decodeSample() then drops the sample
    // they belong to.
    template <class T, class Convert>
    bool toArray(qsizetype i, std::vector<T>& out, Convert convert) const
    {
        if (doc_[i].kind != NodeKind::Array)
            return false;
        out.clear();
        // For an array at node 5 with three numbers at nodes 6 to 8, end is 9, and 9 - 5 - 1
        // reserves room for 3.
        const qsizetype end = doc_.next(i);
        out.reserve(static_cast<std::size_t>(end - i - 1)); // exact for elements that are not containers
        for (qsizetype e = i + 1; e < end; e = doc_.next(e)) {
            T item{};
            if (!convert(e, item))
                return false;
            out.push_back(item);
        }
        return true;
    }

    bool toDoubles(qsizetype i, std::vector<double>& out) const
    {
        return toArray(i, out, [this](qsizetype e, double& v) { return toDouble(e, v); });
    }

    bool toU32s(qsizetype i, std::vector<std::uint32_t>& out) const
    {
        return toArray(i, out, [this](qsizetype e, std::uint32_t& v) { return toUnsigned(e, v); });
    }

    // A temperature the tool could not read comes as null: not measured, and the
    // sample still counts. Absent or of another kind it rejects the sample.
    bool readTemperature(const Members& m, Name name, double& out, bool& measured) const
    {
        // The null test comes first because find() answers -1 for null just as for absent, and
        // that would reject the sample.
        if (m.isNull(name)) {
            // The cleared flag is what tells this 0 from a reading of 0 degrees, so the two have
            // to be looked at together.
            out = 0;
            measured = false;
            return true;
        }
        const qsizetype v = m.find(name);
        return v >= 0 && toDouble(v, out);
    }

    bool toTemp(qsizetype i, TempMetrics& t, MeasuredFigures& measured) const
    {
        if (doc_[i].kind != NodeKind::Object)
            return false;
        const Members m(doc_, i);
        return readTemperature(m, CpuTempAvg, t.cpuTempAvg, measured.cpuTemp)
            && readTemperature(m, GpuTempAvg, t.gpuTempAvg, measured.gpuTemp);
    }

    // All four counts are required, and null fails like absent because find() returns -1 for both.
    bool toMemory(qsizetype i, MemMetrics& mem) const
    {
        if (doc_[i].kind != NodeKind::Object)
            return false;
        const Members m(doc_, i);
        return unsignedField(m, RamTotal, mem.ramTotal) && unsignedField(m, RamUsage, mem.ramUsage)
            && unsignedField(m, SwapTotal, mem.swapTotal) && unsignedField(m, SwapUsage, mem.swapUsage);
    }

    // All eleven members are required, and && stops at the first that fails, with s partly filled;
    // decodeSample() then discards it together with the sample. A frequency list may be empty, but
    // it must be there.
    bool toSoc(qsizetype i, ChipInfo& s) const
    {
        if (doc_[i].kind != NodeKind::Object)
            return false;
        const Members m(doc_, i);
        return textField(m, ChipName, s.chipName) && textField(m, MacModel, s.macModel)
            && unsignedField(m, MemoryGb, s.memoryGb) && unsignedField(m, EcpuCores, s.ecpuCores)
            && unsignedField(m, PcpuCores, s.pcpuCores) && unsignedField(m, GpuCores, s.gpuCores)
            && textField(m, EcpuLabel, s.ecpuLabel) && textField(m, PcpuLabel, s.pcpuLabel)
            && u32sField(m, EcpuFreqs, s.ecpuFreqs) && u32sField(m, PcpuFreqs, s.pcpuFreqs)
            && u32sField(m, GpuFreqs, s.gpuFreqs);
    }

    // Our own server's list of figures it could not measure ("unmeasured": ["gpu", ...]).
    // The outside tool never sends it; anything malformed in it is ignored, like any
    // unknown member.
    void readUnmeasured(const Members& m, MeasuredFigures& measured) const
    {
        const qsizetype v = m.find(Unmeasured);
        if (v < 0 || doc_[v].kind != NodeKind::Array)
            return;
        const qsizetype end = doc_.next(v);
        for (qsizetype e = v + 1; e < end; e = doc_.next(e)) {
            const Node& figure = doc_[e];
            using wire::Missing;
            // Pairs each wire name with the flag it clears, by pointer to member, so one loop
            // serves them all. Flags are cleared here and not set: a temperature already marked by
            // its null stays unmeasured whether or not the list names it.
            const std::pair<Missing, bool MeasuredFigures::*> flags[] = {
                {Missing::CpuTemp, &MeasuredFigures::cpuTemp}, {Missing::GpuTemp, &MeasuredFigures::gpuTemp},
                {Missing::Power, &MeasuredFigures::power},     {Missing::SysPower, &MeasuredFigures::sysPower},
                {Missing::Gpu, &MeasuredFigures::gpu},         {Missing::Ane, &MeasuredFigures::ane},
                {Missing::MemoryKind, &MeasuredFigures::memoryKind},
            };
            for (const auto& [missing, flag] : flags) {
                // textEquals() is false for anything but a string, so other elements and
                // unfamiliar names change nothing.
                if (doc_.textEquals(figure, wire::missingName(missing)))
                    measured.*flag = false;
            }
        }
    }

    // Our server's optional members: one missing, or not as the server writes it, is
    // left out (the figure is then not measured) and the sample still counts.
    void readAdditions(const Members& m, ServerSample& out) const
    {
        // nullopt stands for absent, null and not an object alike, and the caller then skips that
        // member.
        const auto object = [&](Name name) -> std::optional<Members> {
            const qsizetype v = m.find(name);
            if (v < 0 || doc_[v].kind != NodeKind::Object)
                return std::nullopt;
            return Members(doc_, v);
        };
        if (const auto net = object(Network)) {
            // Filled locally and stored once complete, so out never carries one rate without the
            // other. The battery below is handled the same way.
            NetworkRates n;
            if (doubleField(*net, DownBps, n.downBps) && doubleField(*net, UpBps, n.upBps))
                out.network = n;
        }
        if (const auto bat = object(Battery)) {
            BatteryState b;
            if (doubleField(*bat, Level, b.level) && boolField(*bat, OnBattery, b.onBattery)
                && boolField(*bat, Charging, b.charging))
                out.battery = b;
        }
        if (const auto disk = object(Disk)) {
            HomeVolume h;
            QString medium;
            // Both byte counts are needed for a disk, the medium is not. Without a medium text
            // h.medium keeps its default; a text that is neither of the two wire names becomes
            // Unknown.
            if (unsignedField(*disk, FreeBytes, h.freeBytes) && unsignedField(*disk, TotalBytes, h.totalBytes)) {
                const auto is = [&medium](std::string_view name) {
                    return medium == QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
                };
                if (textField(*disk, Medium, medium))
                    h.medium = is(wire::kSolidState)   ? StorageMedium::SolidState
                               : is(wire::kRotational) ? StorageMedium::Rotational
                                                       : StorageMedium::Unknown;
                out.disk = h;
            }
        }
        if (const qsizetype list = m.find(Gpus); list >= 0 && doc_[list].kind == NodeKind::Array) {
            const qsizetype end = doc_.next(list);
            for (qsizetype e = list + 1; e < end; e = doc_.next(e)) {
                // An element that is not an object is skipped, while an object is added even if
                // none of its members can be read.
                if (doc_[e].kind != NodeKind::Object)
                    continue;
                const Members gpu(doc_, e);
                GpuInfo info;
                QString kind;
                QString state;
                // textField() leaves its target alone on failure, so a missing name does not cost
                // the entry; the name stays at GpuInfo's default, and so do discrete and asleep
                // when their texts are missing.
                textField(gpu, GpuName, info.name);
                if (textField(gpu, Kind, kind))
                    info.discrete = kind == QLatin1String(wire::kDiscrete.data(), qsizetype(wire::kDiscrete.size()));
                if (textField(gpu, State, state))
                    info.asleep = state == QLatin1String(wire::kAsleep.data(), qsizetype(wire::kAsleep.size()));
                out.gpus.push_back(std::move(info));
            }
        }
        if (const auto npu = object(Npu))
            textField(*npu, GpuName, out.npuName);
        std::size_t shown = 0;
        if (const qsizetype v = m.find(GpuShown); v >= 0 && toUnsigned(v, shown))
            out.gpuShown = shown;
        // The catalogue's own figures, each by its object's and its member's names.
        for (const WireSlot& slot : wireSlots()) {
            // object() maps the wire object anew for each slot, so slots do not depend on one
            // another: two that share an object each build their own Members, and one that cannot
            // be read leaves its own entry of byName untouched.
            double value = 0;
            if (const auto figures = object(slot.object); figures && doubleField(*figures, slot.member, value))
                out.byName[figureIndex(slot.figure)] = value;
        }
    }

    // JSON's true and false are node kinds of their own, so the kind is the value. The number 1 or
    // the string "true" does not pass.
    bool boolField(const Members& m, Name name, bool& out) const
    {
        const qsizetype v = m.find(name);
        if (v < 0 || (doc_[v].kind != NodeKind::True && doc_[v].kind != NodeKind::False))
            return false;
        out = doc_[v].kind == NodeKind::True;
        return true;
    }

    // Required members: false when missing or not of their kind.
    bool doubleField(const Members& m, Name name, double& out) const
    {
        const qsizetype v = m.find(name);
        return v >= 0 && toDouble(v, out);
    }

    bool doublesField(const Members& m, Name name, std::vector<double>& out) const
    {
        const qsizetype v = m.find(name);
        return v >= 0 && toDoubles(v, out);
    }

    template <class T>
    bool unsignedField(const Members& m, Name name, T& out) const
    {
        const qsizetype v = m.find(name);
        return v >= 0 && toUnsigned(v, out);
    }

    bool textField(const Members& m, Name name, QString& out) const
    {
        const qsizetype v = m.find(name);
        return v >= 0 && toText(v, out);
    }

    bool u32sField(const Members& m, Name name, std::vector<std::uint32_t>& out) const
    {
        const qsizetype v = m.find(name);
        return v >= 0 && toU32s(v, out);
    }

private:
    const SampleJson& doc_;
};

} // namespace

std::optional<ServerSample> decodeSample(const QByteArray& json)
{
    SampleJson doc;
    if (!doc.read(json, kNames))
        return std::nullopt;
    const Reader r(doc);
    // Node 0 is the root. read() succeeds only when the document is an object, which is what
    // Members requires.
    const Members m(doc, 0);

    ServerSample out;
    const qsizetype temp = m.find(Temp);
    const qsizetype memory = m.find(Memory);
    // The order inside the chain matters: an index of -1 must not reach toTemp() or toMemory(),
    // which fetch a node with it. Whatever a failed chain has already written to out is dropped.
    const bool ok = temp >= 0 && r.toTemp(temp, out.temp, out.measured) && memory >= 0
        && r.toMemory(memory, out.memory) && r.doublesField(m, EcpuUsage, out.ecpuUsage)
        && r.doublesField(m, PcpuUsage, out.pcpuUsage) && r.doubleField(m, CpuUsagePct, out.cpuUsagePct)
        && r.doublesField(m, GpuUsage, out.gpuUsage) && r.doubleField(m, CpuPower, out.cpuPower)
        && r.doubleField(m, GpuPower, out.gpuPower) && r.doubleField(m, AnePower, out.anePower)
        && r.doubleField(m, AllPower, out.allPower) && r.doubleField(m, SysPower, out.sysPower)
        && r.doubleField(m, RamPower, out.ramPower) && r.doubleField(m, GpuRamPower, out.gpuRamPower);
    if (!ok)
        return std::nullopt;

    // An absent or null soc is accepted and leaves out.soc as it was; one that is present has to
    // be complete.
    if (const qsizetype soc = m.find(Soc); soc >= 0) {
        ChipInfo info;
        if (!r.toSoc(soc, info))
            return std::nullopt;
        out.soc = std::move(info);
    }
    r.readUnmeasured(m, out.measured);
    r.readAdditions(m, out);
    return out;
}
