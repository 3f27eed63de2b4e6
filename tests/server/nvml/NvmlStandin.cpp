// A stand-in for NVIDIA's libnvidia-ml.so.1, built by the tests: it answers the NVML
// calls the server makes with the figures of one recorded GPU at 0000:01:00.0, and
// when BRIMLO_NVML_STANDIN_LOG names a file, appends each call's name to it, so
// tests count what the server asked.

#include "server/readers/NvmlApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A handle is the address of one of these, and ready() compares that address alone, so the
// contents play no part in telling devices apart.
struct nvmlDevice_st {
    int index;
};

namespace {

nvmlDevice_st theGpu{0};

// A count of open initialisations rather than a flag: after two nvmlInit_v2 calls and one
// nvmlShutdown it is 1, and device calls are still answered.
int initialised = 0;

// Passes result through unchanged, so an entry point can log and return in one expression. The
// file is opened and closed on each call, which puts the line in it before the caller goes on; a
// test can therefore count calls while the server still runs. A file that cannot be opened leaves
// the result as it was.
nvmlReturn_t logged(const char* call, nvmlReturn_t result)
{
    if (const char* path = std::getenv("BRIMLO_NVML_STANDIN_LOG"))
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", call);
            std::fclose(f);
        }
    return result;
}

constexpr nvmlReturn_t kSuccess = 0;
constexpr nvmlReturn_t kUninitialized = 1;
constexpr nvmlReturn_t kNotFound = 6;

// The gate the device queries share: it logs the call once, refused or not, and callers fill their
// output only on kSuccess. The count is checked first, so even the right handle gets
// kUninitialized after the last shutdown.
nvmlReturn_t ready(const char* call, nvmlDevice_t device)
{
    if (!initialised) return logged(call, kUninitialized);
    return logged(call, device == &theGpu ? kSuccess : kNotFound);
}

} // namespace

extern "C" {

// C linkage and default visibility keep the plain name exported, so a lookup by name finds it even
// in a build that hides symbols.
__attribute__((visibility("default"))) nvmlReturn_t nvmlInit_v2(void)
{
    ++initialised;
    return logged("nvmlInit_v2", kSuccess);
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlShutdown(void)
{
    // Stops at zero: a negative count would test as true and let device calls through without an
    // initialisation.
    if (initialised) --initialised;
    return logged("nvmlShutdown", kSuccess);
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetHandleByPciBusId_v2(const char* bus,
                                                                                    nvmlDevice_t* device)
{
    if (!initialised) return logged("nvmlDeviceGetHandleByPciBusId_v2", kUninitialized);
    // The PCI domain may be written with four or eight digits. The match is exact, so 0000:01:00.1
    // gets kNotFound and *device stays untouched.
    const bool ours = std::strcmp(bus, "0000:01:00.0") == 0 || std::strcmp(bus, "00000000:01:00.0") == 0;
    if (ours) *device = &theGpu;
    return logged("nvmlDeviceGetHandleByPciBusId_v2", ours ? kSuccess : kNotFound);
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetName(nvmlDevice_t device, char* name,
                                                                     unsigned int length)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetName", device);
    // The name has 34 characters and so needs 35 bytes; a shorter buffer gets a cut but terminated
    // name, still with kSuccess.
    if (r == kSuccess) std::snprintf(name, length, "%s", "NVIDIA GeForce RTX 3050 Laptop GPU");
    return r;
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetUtilizationRates(nvmlDevice_t device,
                                                                                 nvmlUtilization_t* u)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetUtilizationRates", device);
    // BRIMLO_NVML_STANDIN_GPU_PERCENT: another load than the recorded one.
    const char* percent = std::getenv("BRIMLO_NVML_STANDIN_GPU_PERCENT");
    // Read anew on each call. Text that is no number counts as 0, not as the recorded 37; the
    // memory figure stays 12 either way.
    if (r == kSuccess) *u = nvmlUtilization_t{percent ? static_cast<unsigned>(std::atoi(percent)) : 37u, 12};
    return r;
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetClockInfo(nvmlDevice_t device,
                                                                          nvmlClockType_t type, unsigned int* mhz)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetClockInfo", device);
    // Any clock other than graphics gets the memory figure. Against the maximum below, graphics
    // runs at 1410 of 1740 MHz, about 81%.
    if (r == kSuccess) *mhz = type == NVML_CLOCK_GRAPHICS ? 1410 : 6001;
    return r;
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetMaxClockInfo(nvmlDevice_t device,
                                                                             nvmlClockType_t type,
                                                                             unsigned int* mhz)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetMaxClockInfo", device);
    if (r == kSuccess) *mhz = type == NVML_CLOCK_GRAPHICS ? 1740 : 6001;
    return r;
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetTemperature(nvmlDevice_t device,
                                                                            nvmlTemperatureSensors_t,
                                                                            unsigned int* c)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetTemperature", device);
    if (r == kSuccess) *c = 61;
    return r;
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetPowerUsage(nvmlDevice_t device,
                                                                           unsigned int* milliwatts)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetPowerUsage", device);
    // Milliwatts, so 23.456 W.
    if (r == kSuccess) *milliwatts = 23456;
    return r;
}

__attribute__((visibility("default"))) nvmlReturn_t nvmlDeviceGetMemoryInfo(nvmlDevice_t device, nvmlMemory_t* m)
{
    const nvmlReturn_t r = ready("nvmlDeviceGetMemoryInfo", device);
    // Total, free, used, in the struct's order: 4 GiB = 3 GiB + 1 GiB.
    if (r == kSuccess) *m = nvmlMemory_t{4294967296ULL, 3221225472ULL, 1073741824ULL};
    return r;
}
}
