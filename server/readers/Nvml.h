#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace server {

// What NVML tells of one GPU.
struct NvmlFigures {
    std::string name;
    std::optional<double> usage; // 0..1
    std::optional<double> freqMHz;
    std::optional<double> maxFreqMHz;
    std::optional<double> tempC;
    std::optional<double> powerW;
    std::optional<std::uint64_t> vramUsed;
    std::optional<std::uint64_t> vramTotal;
};

// NVIDIA's management library, loaded when first needed (no build dependency:
// a machine without NVIDIA's driver simply has no such library). Open only while a
// GPU is awake to be asked: release() lets it go when they all sleep.
class Nvml {
public:
    explicit Nvml(std::string library = "libnvidia-ml.so.1");
    ~Nvml();
    Nvml(const Nvml&) = delete;
    Nvml& operator=(const Nvml&) = delete;

    // The GPU at the PCI slot ("0000:01:00.0"); none when NVML cannot be had or
    // does not know the GPU.
    std::optional<NvmlFigures> read(const std::string& bus);
    // nvmlShutdown, and the library unloaded.
    void release();
    bool isOpen() const { return handle_ != nullptr; }
    // Tries a failed load again at the next read (the driver may have come since).
    void retry() { failed_ = false; }

private:
    bool open();

    std::string library_;
    void* handle_ = nullptr;
    struct Api;
    Api* api_ = nullptr;
    std::map<std::string, void*> devices_;   // slot -> nvmlDevice_t
    std::map<std::string, std::string> names_;
    bool failed_ = false; // a load or init that failed waits for retry()
};

} // namespace server
