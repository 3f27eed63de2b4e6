// The server's request head: where it ends and how it is answered.

#include "server/HttpRequest.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Each input is routed twice, without and with a sample at hand, and a 200 without one counts as a
// failure. Input with no complete head is routed whole, so routeRequest meets truncated requests
// as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view buffer(reinterpret_cast<const char*>(data), size);
    const auto head = macmon::requestHeadLength(buffer);
    // Checked here because substr would silently cut an overlong length to the buffer's end.
    if (head && *head > buffer.size())
        std::abort();
    const std::string_view request = head ? buffer.substr(0, *head) : buffer;
    for (const bool haveSample : {false, true}) {
        const int status = macmon::routeRequest(request, haveSample);
        if (status != 200 && status != 503 && status != 404 && status != 405 && status != 400)
            std::abort();
        if (status == 200 && !haveSample)
            std::abort();
        const std::string reply = status == 200 ? macmon::jsonResponse(status, "{}") : macmon::errorResponse(status);
        if (reply.rfind("HTTP/1.", 0) != 0)
            std::abort();
    }
    return 0;
}
