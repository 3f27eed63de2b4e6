// The server's request head: where it ends and how it is answered.

#include "server/http/HttpRequest.h"
#include "server/http/ProcessesEndpoint.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view buffer(reinterpret_cast<const char*>(data), size);
    const auto head = server::requestHeadLength(buffer);
    if (head && *head > buffer.size())
        std::abort();
    const std::string_view request = head ? buffer.substr(0, *head) : buffer;
    for (const bool haveSample : {false, true}) {
        std::string_view query;
        const int status = server::routeRequest(request, haveSample, nullptr, &query);
        // The query is a piece of the request line, and no limit it gives is 0.
        if (!query.empty() &&
            (query.data() < request.data() || query.data() + query.size() > request.data() + request.size()))
            std::abort();
        if (const auto q = server::parseProcessQuery(query); q && q->limit == 0)
            std::abort();
        if (status != 200 && status != 503 && status != 404 && status != 405 && status != 400)
            std::abort();
        if (status == 200 && !haveSample)
            std::abort();
        const std::string reply = status == 200 ? server::jsonResponse(status, "{}") : server::errorResponse(status);
        if (reply.rfind("HTTP/1.", 0) != 0)
            std::abort();
    }
    return 0;
}
