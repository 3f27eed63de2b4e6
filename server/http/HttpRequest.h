#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Length of the request head including the blank line that ends it, once the
// buffer holds all of it. Bare LF line ends are accepted as well as CR LF.
std::optional<std::size_t> requestHeadLength(std::string_view buffer);

// What a request asks for: the sample as JSON, the machine's metrics in
// Prometheus' text format, or the processes.
enum class Resource { None, Json, Metrics, Processes };

// The status to answer a complete request head with: 200 (or 503 while there
// is no sample yet) for GET /json, /metrics or /processes, 404 for another path,
// 405 for another method on those, 400 for anything that is not an HTTP/1.x request.
// `resource`, when given, receives what a 200 asks for, and `query` the target's
// query (after '?', without a fragment), a view into head.
int routeRequest(std::string_view head, bool haveSample, Resource* resource = nullptr,
                 std::string_view* query = nullptr);

// A complete reply that closes the connection.
std::string httpResponse(int status, std::string_view contentType, std::string_view body);
std::string jsonResponse(int status, std::string_view body);
// A reply with a small JSON error body, e.g. {"error":"not found"}.
std::string errorResponse(int status);

} // namespace server
