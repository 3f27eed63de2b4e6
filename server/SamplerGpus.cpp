// The sampler's GPU and NPU part: what it reads of them, and how a sample shows them.

#include "server/Sampler.h"

namespace server {
namespace {

// An idle NVIDIA GPU that may power down is left alone this long once NVML let go of
// it: a client holding NVML open keeps the GPU from runtime suspend, so asking every
// second would keep it awake for good.
constexpr double kNvmlRestSeconds = 10.0;
// Reads in a row at no load before it is left alone: one idle moment is not idleness.
constexpr int kNvmlIdleReads = 3;

} // namespace

void Sampler::readGpus(Reading& r)
{
    bool nvidiaAwake = false;
    bool nvidiaBusy = false;
    bool drm = false;
    std::vector<std::string> asleep;
    r.gpus.reserve(src_.gpus.size());
    for (const GpuSource& g : src_.gpus) {
        GpuReading reading = readGpu(g);
        stale_ = stale_ || reading.failed;
        std::optional<NvmlFigures> nv;
        if (g.driver == GpuSource::Driver::Nvidia) {
            // NVML would wake a sleeping GPU: it is asked only while the GPU is awake.
            if (!reading.asleep && r.time < nvmlRestUntil_ && r.time >= nvmlRestUntil_ - kNvmlRestSeconds) {
                nv = NvmlFigures{};
                nv->usage = 0.0; // idle when last asked, and not asked again while it may fall asleep
            } else if (!reading.asleep) {
                nvidiaAwake = true;
                nv = nvml_.read(g.bus);
                nvidiaBusy = nvidiaBusy || !g.runtimePm || !nv || nv->usage.value_or(1.0) > 0;
            }
        } else {
            drm = true;
            if (reading.asleep) asleep.push_back(g.bus);
        }
        r.gpus.push_back(std::move(reading));
        r.nvml.push_back(std::move(nv));
    }
    if (!nvidiaAwake) nvml_.release();
    nvmlIdleReads_ = nvidiaAwake && !nvidiaBusy ? nvmlIdleReads_ + 1 : 0;
    if (nvmlIdleReads_ >= kNvmlIdleReads) {
        nvml_.release();
        nvmlRestUntil_ = r.time + kNvmlRestSeconds;
        nvmlIdleReads_ = 0;
    }
    if (drm) {
        r.drm = drmClients_.read(false, asleep);
    }
    if (src_.npu && !src_.npu->busyPath.empty()) {
        r.npuBusyUs = readU64(src_.npu->busyPath);
        if (!r.npuBusyUs) stale_ = true;
    }
}

GpuLook gpuLook(const Sampler::Sources& src, const Reading& r)
{
    GpuLook look;
    look.sources = &src.gpus;
    look.readings = &r.gpus;
    look.nvml = &r.nvml;
    look.drm = &r.drm;
    for (std::size_t i = 0; i < src.energy.size() && i < r.energy.size(); ++i)
        if (src.energy[i].kind == EnergyCounter::Kind::Uncore && r.energy[i]) {
            look.uncoreUj = r.energy[i];
            look.uncoreRange = src.energy[i].maxRange;
        }
    look.npu = &src.npu;
    look.npuBusyUs = r.npuBusyUs;
    return look;
}

void Sampler::measureGpus(const Reading& r, double now, Sample& s)
{
    GpuMeter::Result g = gpuMeter_.measure(gpuLook(src_, r), now);
    s.gpus = std::move(g.gpus);
    s.npu = std::move(g.npu);
    s.gpuShown = shownGpu(s.gpus);
    if (s.npu) s.unmeasured.ane = false;
    if (s.gpuShown < 0) {
        s.unmeasured.gpu = true;
        return;
    }
    const GpuFigures& shown = s.gpus[static_cast<std::size_t>(s.gpuShown)];
    // Asleep is idle: a load of 0 that is measured.
    s.gpuUsage = shown.asleep ? 0.0 : shown.usage.value_or(0.0);
    s.gpuFreqMHz = shown.asleep ? 0.0 : shown.freqMHz.value_or(0.0);
    s.unmeasured.gpu = !shown.asleep && !shown.usage;
    if (shown.tempC) {
        s.gpuTempAvg = *shown.tempC;
        s.unmeasured.gpuTemp = false;
    }
    s.soc.gpuFreqs = src_.gpus[static_cast<std::size_t>(s.gpuShown)].stepsMHz;
}

} // namespace server
