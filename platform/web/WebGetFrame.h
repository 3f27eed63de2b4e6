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

// The helper process reports on its standard output as one header line,
// "WEBGET <outcome> <status> <body length>\n", followed by exactly that many bytes
// of body. The outcome is 0 for a whole answer, 1 for a failure, 2 for a body over
// the limit.
namespace WebGetFrame {

// The hidden first argument that turns a Brimlo executable into the helper.
inline constexpr char childArgument[] = "--brimlo-web-get";
// Larger bodies count as failures; no expected document comes near this.
inline constexpr qsizetype maxBodyBytes = 4 * 1024 * 1024;
// The header line's longest possible form, with room to spare.
inline constexpr qsizetype maxHeaderBytes = 64;

QByteArray encode(const WebResponse& response);
// The header line alone: the body follows it as it is.
QByteArray encodeHeader(const WebResponse& response);
// Anything but one complete, well-formed frame gives nothing.
std::optional<WebResponse> decode(const QByteArray& output);

// Only web addresses with a host are fetched, never files or other schemes.
bool isFetchable(const QUrl& url);
// A header name is an HTTP token and its value has no line breaks, so neither can
// add further headers.
bool isSafeHeader(const QByteArray& name, const QByteArray& value);

} // namespace WebGetFrame
