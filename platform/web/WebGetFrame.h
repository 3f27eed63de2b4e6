#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

// What one GET brought back.
struct WebResponse {
    // No whole HTTP answer arrived: no connection, a time-out, a body over the
    // limit, or a helper that did not report properly. Status and body are then
    // meaningless.
    bool failed = true;
    int status = 0; // the HTTP status of the final answer, e.g. 200 or 404
    QByteArray body;
    // Failed because the body was over the limit, or said it would be: the helper
    // stops reading there.
    bool tooLarge = false;
};

// The helper process writes the body to its standard output as it arrives, then
// reports how the request ended in one closing line,
// "WEBGET <outcome> <status> <body length>\n", where the length counts the bytes
// written before it. The outcome is 0 for a whole answer, 1 for a failure, 2 for a
// body over the limit; the body counts only with 0.
namespace WebGetFrame {

// The helper's file name, beside the app's executable in the application folder.
inline constexpr char helperName[] = "brimlo-web-get";
// Larger bodies count as failures; no expected document comes near this. The
// helper writes no more of a body than this.
inline constexpr qsizetype maxBodyBytes = 4 * 1024 * 1024;
// The closing line's longest possible form, with room to spare.
inline constexpr qsizetype maxEndLineBytes = 64;

// The closing line, after bodyBytes of body.
QByteArray encodeEnd(const WebResponse& response, qsizetype bodyBytes);
// The body (only of a whole answer) and the closing line.
QByteArray encode(const WebResponse& response);
// Anything but one complete, well-formed report gives nothing.
std::optional<WebResponse> decode(const QByteArray& output);

// Only web addresses with a host are fetched, never files or other schemes.
bool isFetchable(const QUrl& url);
// A header name is an HTTP token and its value has no line breaks, so neither can
// add further headers.
bool isSafeHeader(const QByteArray& name, const QByteArray& value);

} // namespace WebGetFrame
