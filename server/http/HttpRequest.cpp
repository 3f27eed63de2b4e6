/*
 * Recognises a complete request head, picks the status to answer it with and builds the reply's
 * bytes. Nothing here touches a socket or keeps state between calls: the server gathers input
 * until requestHeadLength gives a length, passes that much to routeRequest and sends what a
 * response function returns. errorResponse goes through jsonResponse to httpResponse, so the
 * header lines are written in one place.
 */
#include "server/http/HttpRequest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace server {
namespace {

bool isTokenChar(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!isTokenChar(c)) return false;
    return true;
}

// Bytes above 0x7F are refused whether char is signed or not: as negative values they fail the
// first test, otherwise the second.
bool isVisible(std::string_view s)
{
    for (char c : s)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

// Takes off one CR only; a second one stays in the line and makes routeRequest answer 400.
std::string_view chompCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A status added to routeRequest needs its phrase here and its text in errorResponse, or both fall
// back to a plain "error".
const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

std::optional<std::size_t> requestHeadLength(std::string_view buffer)
{
    // Looks for a line end followed directly by an empty line. In "GET / HTTP/1.1\r\n\r\n" the
    // first LF is at 15 and CR LF follows, so the length is 18. A buffer ending in the middle of
    // that last pair gives none until more arrives.
    for (std::size_t i = buffer.find('\n'); i != std::string_view::npos; i = buffer.find('\n', i + 1)) {
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n') return i + 2;
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') return i + 3;
    }
    return std::nullopt;
}

int routeRequest(std::string_view head, bool haveSample, Resource* resource, std::string_view* query)
{
    // Cleared before any check, so every status but 200 leaves no resource and an empty query.
    if (resource) *resource = Resource::None;
    if (query) *query = {};
    std::size_t eol = head.find('\n');
    if (eol == std::string_view::npos) return 400;
    const std::string_view requestLine = chompCr(head.substr(0, eol));

    // method SP target SP HTTP/1.x, single spaces
    const auto sp1 = requestLine.find(' ');
    // A missing first space is carried over as npos, so the one test below covers both.
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return 400;
    const std::string_view method = requestLine.substr(0, sp1);
    std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // Any further space ends up in here: "GET /a b HTTP/1.1" leaves "b HTTP/1.1", which fails the
    // length test below.
    const std::string_view version = requestLine.substr(sp2 + 1);
    if (!isToken(method) || target.empty() || !isVisible(target)) return 400;
    if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || version[7] < '0' || version[7] > '9')
        return 400;

    // Header fields: "name: value", with no white space before the colon.
    for (std::size_t pos = eol + 1; pos < head.size();) {
        std::size_t end = head.find('\n', pos);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = chompCr(head.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) break;
        const auto colon = line.find(':');
        // A line that starts with white space to continue the one before is refused here as well,
        // since its name is no token.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return 400;
        for (char c : line)
            if ((c < 0x20 && c != '\t') || c == 0x7F) return 400;
    }

    // Absolute form (a proxy's "GET http://host/json") names the same resource.
    if (target.substr(0, 7) == "http://") {
        const auto slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    // front() needs a target that is not empty: that was checked above, and the absolute form
    // leaves at least "/".
    if (target.front() != '/') return 400;
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    const Resource wanted = path == "/json"        ? Resource::Json
                            : path == "/metrics"   ? Resource::Metrics
                            : path == "/processes" ? Resource::Processes
                                                   : Resource::None;
    // The order decides which error wins: POST /other gets 404, POST /json 405, and only a GET of
    // a known path can get 503.
    if (wanted == Resource::None) return 404;
    if (method != "GET") return 405;
    if (!haveSample) return 503;
    if (resource) *resource = wanted;
    // Only a '?' right after the path starts a query: "/json?a#b" gives "a", while "/json#b?a"
    // gives none.
    if (query && path.size() < target.size() && target[path.size()] == '?') {
        const std::string_view rest = target.substr(path.size() + 1);
        *query = rest.substr(0, rest.find('#'));
    }
    return 200;
}

std::string httpResponse(int status, std::string_view contentType, std::string_view body)
{
    // Built by appending: one per sample, and printf's machinery costs more than the rest.
    char number[24];
    // Each result is a view of the shared buffer, so it must be appended before the next call
    // overwrites it. The longest 64-bit value has 20 digits and fits.
    const auto digits = [&number](std::uint64_t v) {
        const auto result = std::to_chars(number, number + sizeof number, v);
        return std::string_view(number, static_cast<std::size_t>(result.ptr - number));
    };
    std::string out;
    out.reserve(160 + body.size());
    out += "HTTP/1.1 ";
    out += digits(static_cast<std::uint64_t>(status));
    out += ' ';
    out += reason(status);
    out += "\r\nContent-Type: ";
    out += contentType.substr(0, 100);
    out += "\r\nContent-Length: ";
    out += digits(body.size());
    // Both branches also end the Content-Length line.
    out += status == 405 ? "\r\nAllow: GET\r\n" : "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    out += body;
    return out;
}

std::string jsonResponse(int status, std::string_view body)
{
    return httpResponse(status, "application/json", body);
}

std::string errorResponse(int status)
{
    const char* text = "error";
    switch (status) {
    case 400:
        text = "bad request";
        break;
    case 404:
        text = "not found";
        break;
    case 405:
        text = "method not allowed";
        break;
    case 408:
        text = "request timeout";
        break;
    case 431:
        text = "request too large";
        break;
    case 503:
        text = "no sample yet";
        break;
    default:
        break;
    }
    char body[96];
    // The texts above hold no quotes or backslashes, so they go in unescaped; the longest, for
    // 405, makes a body of 43 characters.
    std::snprintf(body, sizeof body, "{\"error\":\"%s\",\"status\":%d}", text, status);
    return jsonResponse(status, body);
}

} // namespace server
