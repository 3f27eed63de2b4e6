#include "platform/web/WebGetFrame.h"

#include <QList>

namespace {

// Plain decimal digits, as many as make sense for the field; no sign or spaces.
std::optional<qsizetype> decimalField(const QByteArray& text, qsizetype maxDigits)
{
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

QByteArray encodeHeader(const WebResponse& response)
{
    const char* outcome = response.tooLarge ? "2" : response.failed ? "1" : "0";
    const qsizetype length = response.failed ? 0 : response.body.size();
    return "WEBGET " + QByteArray(outcome) + ' ' + QByteArray::number(response.status) + ' ' +
           QByteArray::number(length) + '\n';
}

QByteArray encode(const WebResponse& response)
{
    return encodeHeader(response) + (response.failed ? QByteArray() : response.body);
}

std::optional<WebResponse> decode(const QByteArray& output)
{
    const qsizetype lineEnd = output.indexOf('\n');
    if (lineEnd < 0 || lineEnd > maxHeaderBytes)
        return std::nullopt;
    const QList<QByteArray> fields = output.left(lineEnd).split(' ');
    if (fields.size() != 4 || fields[0] != "WEBGET" || (fields[1] != "0" && fields[1] != "1" && fields[1] != "2"))
        return std::nullopt;
    const std::optional<qsizetype> status = decimalField(fields[2], 3);
    const std::optional<qsizetype> length = decimalField(fields[3], 8);
    if (!status || !length || *length > maxBodyBytes)
        return std::nullopt;
    // A body cut short, or anything after it, means the helper did not finish as it should.
    if (output.size() - lineEnd - 1 != *length)
        return std::nullopt;
    WebResponse response;
    response.failed = fields[1] != "0";
    response.tooLarge = fields[1] == "2";
    response.status = int(*status);
    if (!response.failed)
        response.body = output.mid(lineEnd + 1);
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
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

} // namespace WebGetFrame
