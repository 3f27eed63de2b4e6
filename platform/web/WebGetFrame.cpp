#include "platform/web/WebGetFrame.h"

#include <QList>

namespace {

// Plain decimal digits, as many as make sense for the field; no sign or spaces.
std::optional<qsizetype> decimalField(const QByteArray& text, qsizetype maxDigits)
{
    // The digit limit also rules out overflow: with 8 digits the value stays at or below 99999999.
    // "404" builds up as 4, 40, 404.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    qsizetype value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

} // namespace

namespace WebGetFrame {

QByteArray encodeEnd(const WebResponse& response, qsizetype bodyBytes)
{
    const char* outcome = response.tooLarge ? "2" : response.failed ? "1" : "0";
    return "WEBGET " + QByteArray(outcome) + ' ' + QByteArray::number(response.failed ? 0 : response.status) + ' ' +
           QByteArray::number(bodyBytes) + '\n';
}

QByteArray encode(const WebResponse& response)
{
    const QByteArray body = response.failed ? QByteArray() : response.body;
    return body + encodeEnd(response, body.size());
}

std::optional<WebResponse> decode(const QByteArray& output)
{
    // The closing line is the last "WEBGET " in the output: none of its fields holds one.
    const qsizetype lineStart = output.lastIndexOf("WEBGET ");
    if (lineStart < 0 || !output.endsWith('\n') || output.size() - lineStart > maxEndLineBytes)
        return std::nullopt;
    const QList<QByteArray> fields = output.mid(lineStart, output.size() - lineStart - 1).split(' ');
    if (fields.size() != 4 || (fields[1] != "0" && fields[1] != "1" && fields[1] != "2"))
        return std::nullopt;
    const std::optional<qsizetype> status = decimalField(fields[2], 3);
    const std::optional<qsizetype> length = decimalField(fields[3], 8);
    // A body of another length than the line says, or anything before it, means the
    // helper did not finish as it should.
    if (!status || !length || *length > maxBodyBytes || *length != lineStart)
        return std::nullopt;
    WebResponse response;
    response.failed = fields[1] != "0";
    response.tooLarge = fields[1] == "2";
    if (!response.failed) {
        response.status = int(*status);
        response.body = output.left(lineStart);
    }
    return response;
}

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isSafeHeader(const QByteArray& name, const QByteArray& value)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (!isTokenChar(c))
            return false;
    }
    // An empty value is allowed. NUL is refused as well because values travel as command-line
    // arguments, which end at it.
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

} // namespace WebGetFrame
