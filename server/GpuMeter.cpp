/*
 * Turns successive looks at the GPUs and the NPU into figures, deriving rates from how far
 * counters moved since the previous look. measure() first works out per-client busy shares and the
 * uncore power, then builds one entry per source from sysfs, DRM or NVML figures, and finally the
 * NPU's. Each call replaces the stored counters and time, so every caller shortens the window for
 * the next: consumers with different intervals need a meter each. processUse() reflects the last
 * call only.
 */
#include "server/GpuMeter.h"

#include "server/readers/Power.h"

#include <algorithm>

namespace server {
namespace {

// Busy shares per engine class, summed over clients.
using ClassShares = std::map<std::string, double>;

double busiest(const ClassShares& shares)
{
    double top = 0;
    for (const auto& [name, share] : shares)
        top = std::max(top, share);
    return std::min(top, 1.0);
}

// The pointer refers into the given vector and holds only while that vector is unchanged; null
// means the engine was not listed.
const DrmEngine* engineIn(const std::vector<DrmEngine>& engines, const std::string& name)
{
    for (const DrmEngine& e : engines)
        if (e.name == name) return &e;
    return nullptr;
}

// The figures a GPU's files or NVML told, as the sample serves them.
template <class Told>
void takeFigures(GpuFigures& f, const Told& told)
{
    f.usage = told.usage;
    f.freqMHz = told.freqMHz;
    f.maxFreqMHz = told.maxFreqMHz;
    f.tempC = told.tempC;
    f.powerW = told.powerW;
    f.vramUsed = told.vramUsed;
    f.vramTotal = told.vramTotal;
}

} // namespace

int shownGpu(const std::vector<GpuFigures>& gpus)
{
    for (std::size_t i = 0; i < gpus.size(); ++i)
        if (!gpus[i].integrated && !gpus[i].asleep) return static_cast<int>(i);
    for (std::size_t i = 0; i < gpus.size(); ++i)
        if (gpus[i].integrated) return static_cast<int>(i);
    for (std::size_t i = 0; i < gpus.size(); ++i)
        if (!gpus[i].asleep) return static_cast<int>(i);
    // Reached with entries only when every GPU is discrete and asleep.
    return gpus.empty() ? -1 : 0;
}

GpuMeter::Result GpuMeter::measure(const GpuLook& look, double now)
{
    const double dt = now - prevTime_;
    // The first look, or one whose clock did not advance, yields no rates but still stores its
    // counters for the next.
    const bool windowed = primed_ && dt > 0;

    // The DRM clients' shares over the window, per device and per process.
    std::map<std::string, ClassShares> byDevice;
    std::unordered_map<int, ClassShares> byProcess;
    std::map<ClientKey, std::vector<DrmEngine>> clients;
    if (look.drm)
        for (const DrmClients::Client& c : look.drm->clients) {
            ClientKey key{c.info.pdev, c.info.clientId};
            // Only a client and engine seen in both looks count; a new client starts to contribute
            // at the next one.
            if (windowed)
                if (auto prev = prevClients_.find(key); prev != prevClients_.end())
                    for (const DrmEngine& e : c.info.engines)
                        if (const DrmEngine* before = engineIn(prev->second, e.name))
                            if (const auto share = engineShare(*before, e, dt)) {
                                byDevice[c.info.pdev][e.name] += *share;
                                byProcess[c.pid][e.name] += *share;
                            }
            clients.emplace(std::move(key), c.info.engines);
        }
    // Replaced only after the loop has compared against the old map; clients that have gone drop
    // out here.
    prevClients_ = std::move(clients);
    processUse_.clear();
    for (const auto& [pid, shares] : byProcess)
        processUse_[pid] = busiest(shares);

    std::optional<double> uncoreW;
    if (look.uncoreUj && prevUncore_ && windowed)
        uncoreW = energyWatts(*prevUncore_, *look.uncoreUj, look.uncoreRange, dt);
    // Stored even when empty: prevTime_ moves on with every look, so an older counter would be
    // divided by too short a time.
    prevUncore_ = look.uncoreUj;

    Result out;
    std::map<std::string, std::uint64_t> energy;
    const std::size_t n = look.sources ? look.sources->size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const GpuSource& src = (*look.sources)[i];
        GpuFigures f;
        f.name = src.name;
        f.vendor = vendorName(src.vendor);
        f.driver = driverName(src.driver);
        f.bus = src.bus;
        f.integrated = src.integrated;
        const GpuReading* r = look.readings && i < look.readings->size() ? &(*look.readings)[i] : nullptr;
        // The bare entry keeps the output's indices in step with the sources.
        if (r && r->gone) {
            out.gpus.push_back(std::move(f)); // until the next discovery drops it
            continue;
        }
        // No energy is stored for a sleeping GPU, so the first look after it wakes cannot derive
        // power from energy.
        if (r && r->asleep) {
            f.asleep = true;
            out.gpus.push_back(std::move(f));
            continue;
        }
        if (r) {
            takeFigures(f, *r);
            if (r->energyUj) {
                energy[src.bus] = *r->energyUj;
                // Going from 5,000,000 to 15,000,000 µJ in 2 s gives 10 J / 2 s = 5 W. A counter
                // that stepped back leaves powerW as the reading told it.
                if (auto prev = prevEnergy_.find(src.bus);
                    windowed && prev != prevEnergy_.end() && *r->energyUj >= prev->second)
                    f.powerW = static_cast<double>(*r->energyUj - prev->second) / 1e6 / dt;
            }
        }
        if (src.driver == GpuSource::Driver::I915 || src.driver == GpuSource::Driver::Xe) {
            // No busy file in sysfs: the load is what the device's clients used.
            if (look.drm && !look.drm->blind && windowed) {
                // A device without client shares is idle, a measured 0; a blind pass leaves usage
                // as it was.
                const auto it = byDevice.find(src.bus);
                f.usage = it == byDevice.end() ? 0.0 : busiest(it->second);
                f.partial = look.drm->partial;
            }
            // The uncore figure only fills a gap; power already found for this GPU wins.
            if (!f.powerW && src.integrated && src.vendor == GpuSource::Vendor::Intel) f.powerW = uncoreW;
        }
        if (src.driver == GpuSource::Driver::Nvidia && look.nvml && i < look.nvml->size())
            if (const auto& nv = (*look.nvml)[i]) {
                if (!nv->name.empty()) f.name = nv->name;
                takeFigures(f, *nv);
            }
        out.gpus.push_back(std::move(f));
    }
    prevEnergy_ = std::move(energy);

    if (look.npu && *look.npu && look.npuBusyUs) {
        // 500,000 µs busy over 2 s gives 0.25. Without a previous value, or after a step back, the
        // NPU is left out.
        if (prevNpu_ && windowed && *look.npuBusyUs >= *prevNpu_)
            out.npu = NpuFigures{(*look.npu)->name,
                                 std::clamp(static_cast<double>(*look.npuBusyUs - *prevNpu_) / (dt * 1e6), 0.0, 1.0)};
    }
    prevNpu_ = look.npuBusyUs;
    prevTime_ = now;
    primed_ = true;
    return out;
}

} // namespace server
