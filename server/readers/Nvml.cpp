/*
 * Loads NVML with dlopen and reads a GPU's figures through function pointers. Each read opens the
 * library if needed, finds the device handle by PCI slot and keeps it, then asks for one figure at
 * a time; a call that fails leaves just its own figure empty. Release ends the session and drops
 * the handles, and the next read opens it again.
 */
#include "server/readers/Nvml.h"

#include "server/readers/NvmlApi.h"

#include <dlfcn.h>
#include <utility>

namespace server {

// Null marks a symbol the library lacks. Only init, shutdown and byBus are required; the others
// are tested before each call.
struct Nvml::Api {
    nvmlInit_v2_fn init = nullptr;
    nvmlShutdown_fn shutdown = nullptr;
    nvmlDeviceGetHandleByPciBusId_v2_fn byBus = nullptr;
    nvmlDeviceGetUtilizationRates_fn utilization = nullptr;
    nvmlDeviceGetClockInfo_fn clock = nullptr;
    nvmlDeviceGetClockInfo_fn maxClock = nullptr;
    nvmlDeviceGetTemperature_fn temperature = nullptr;
    nvmlDeviceGetPowerUsage_fn power = nullptr;
    nvmlDeviceGetMemoryInfo_fn memory = nullptr;
    nvmlDeviceGetName_fn name = nullptr;
};

namespace {

template <class Fn> void lookUp(void* handle, const char* symbol, Fn& fn)
{
    fn = reinterpret_cast<Fn>(::dlsym(handle, symbol));
}

} // namespace

Nvml::Nvml(std::string library) : library_(std::move(library)) {}

Nvml::~Nvml()
{
    release();
}

bool Nvml::open()
{
    if (handle_) return true;
    if (failed_) return false;
    // Set before the attempt, so that both early returns below leave it set and later reads don't
    // load again until retry(). Only success clears it.
    failed_ = true;
    void* handle = ::dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    auto* api = new Api;
    lookUp(handle, "nvmlInit_v2", api->init);
    lookUp(handle, "nvmlShutdown", api->shutdown);
    lookUp(handle, "nvmlDeviceGetHandleByPciBusId_v2", api->byBus);
    lookUp(handle, "nvmlDeviceGetUtilizationRates", api->utilization);
    lookUp(handle, "nvmlDeviceGetClockInfo", api->clock);
    lookUp(handle, "nvmlDeviceGetMaxClockInfo", api->maxClock);
    lookUp(handle, "nvmlDeviceGetTemperature", api->temperature);
    lookUp(handle, "nvmlDeviceGetPowerUsage", api->power);
    lookUp(handle, "nvmlDeviceGetMemoryInfo", api->memory);
    lookUp(handle, "nvmlDeviceGetName", api->name);
    // The order matters: init is called only once the three required pointers are known to be
    // there.
    if (!api->init || !api->shutdown || !api->byBus || api->init() != 0) {
        delete api;
        ::dlclose(handle);
        return false;
    }
    handle_ = handle;
    api_ = api;
    failed_ = false;
    return true;
}

void Nvml::release()
{
    if (!handle_) return;
    // Shutdown is code inside the library, so it has to run before dlclose unmaps it.
    api_->shutdown();
    delete api_;
    api_ = nullptr;
    ::dlclose(handle_);
    handle_ = nullptr;
    // Handles belong to the session just ended and must be looked up afresh. The names are plain
    // strings and stay for the next one.
    devices_.clear();
}

std::optional<NvmlFigures> Nvml::read(const std::string& bus)
{
    if (!open()) return std::nullopt;
    auto it = devices_.find(bus);
    if (it == devices_.end()) {
        nvmlDevice_t device = nullptr;
        // A slot that isn't found is not remembered, so the next read asks for it again.
        if (api_->byBus(bus.c_str(), &device) != 0 || !device) return std::nullopt;
        it = devices_.emplace(bus, device).first;
    }
    const auto device = static_cast<nvmlDevice_t>(it->second);
    NvmlFigures f;
    if (auto n = names_.find(bus); n != names_.end()) {
        f.name = n->second;
    } else if (api_->name) {
        char name[96] = {};
        // Asked once per slot; a failed call stores nothing and is tried again at the next read.
        if (api_->name(device, name, sizeof name) == 0) f.name = names_[bus] = std::string(name);
    }
    unsigned int v = 0;
    if (api_->utilization) {
        nvmlUtilization_t u{};
        // 37 percent becomes 0.37; a figure above 100 is dropped, not clamped.
        if (api_->utilization(device, &u) == 0 && u.gpu <= 100) f.usage = u.gpu / 100.0;
    }
    if (api_->clock && api_->clock(device, NVML_CLOCK_GRAPHICS, &v) == 0) f.freqMHz = v;
    if (api_->maxClock && api_->maxClock(device, NVML_CLOCK_GRAPHICS, &v) == 0) f.maxFreqMHz = v;
    // A reading of 0 or above 150 °C counts as no reading.
    if (api_->temperature && api_->temperature(device, NVML_TEMPERATURE_GPU, &v) == 0 && v > 0 && v <= 150)
        f.tempC = v;
    // Milliwatts: 45500 gives 45.5 W.
    if (api_->power && api_->power(device, &v) == 0) f.powerW = v / 1000.0;
    if (api_->memory) {
        nvmlMemory_t m{};
        if (api_->memory(device, &m) == 0 && m.total > 0) {
            f.vramUsed = m.used;
            f.vramTotal = m.total;
        }
    }
    return f;
}

} // namespace server
