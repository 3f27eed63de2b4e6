#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// One request over a fresh TCP connection to 127.0.0.1:port (call off the main
// thread: it blocks). The reply is read until the peer closes or `silenceMs` pass
// without data; what arrived before the silence counts. The whole exchange,
// connecting included, ends after `deadlineMs` whatever the peer does, so a peer
// that trickles a byte now and then cannot hold the caller for good.
// None: no socket or no connection, the deadline passed, or more than `maxBytes`
// arrived (a peer that never stops talking must not eat the memory).
std::optional<QByteArray> exchangeOnLoopback(quint16 port, QByteArrayView request, int silenceMs,
                                             int deadlineMs, qsizetype maxBytes);
