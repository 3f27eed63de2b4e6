/*
 * Sends the fixed request over one loopback exchange and cuts the reply at its first blank line; a
 * failed exchange, a missing blank line and an empty body all give nullopt alike.
 */
#include "engine/SampleFetch.h"

#include "engine/LoopbackExchange.h"

std::optional<QByteArray> httpBody(const QByteArray& response)
{
    const qsizetype separator = response.indexOf("\r\n\r\n");
    if (separator < 0)
        return std::nullopt;
    QByteArray body = response.mid(separator + 4);
    if (body.isEmpty())
        return std::nullopt;
    return body;
}

std::optional<QByteArray> fetchViaSocket(quint16 port)
{
    const auto response = exchangeOnLoopback(port, kSampleRequest, kServerSilenceMs, kServerDeadlineMs, kMaxSampleResponse);
    if (!response)
        return std::nullopt;
    return httpBody(*response);
}
