#pragma once

#include <optional>
#include <string>

namespace server {

// Another brimlo-server on this machine (the system service, which may read RAPL)
// whose samples' power figures stand in for counters this one cannot read.
struct RemotePowerSource {
    std::string host; // a loopback address
    int port = 0;
    std::string path = "/json";
};

// "http://127.0.0.1:9191/json": only loopback addresses, so that no figure of this
// machine's is taken from another. None when the address is not such a one.
std::optional<RemotePowerSource> parsePowerFrom(const std::string& url);

struct RemotePower {
    double cpu = 0;
    double gpu = 0;
    double ram = 0;
    double sys = 0;
    bool measured = false;    // "power" not in the sample's "unmeasured"
    bool sysMeasured = false; // nor "sys_power"
};

// The power figures of the server's sample; none when it does not answer within
// timeoutMs or gives no sample.
std::optional<RemotePower> fetchRemotePower(const RemotePowerSource& source, int timeoutMs);
// The same figures out of a sample's JSON.
std::optional<RemotePower> remotePowerIn(const std::string& json);

} // namespace server
