#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// One request over a fresh TCP connection to 127.0.0.1:port, with raw blocking
// sockets (call off the main thread). The reply is read until the peer closes or
// `silenceMs` pass without data; what arrived before the silence counts. Sends
// and receives each wait at most `silenceMs`.
// None: no socket or no connection, or more than `maxBytes` arrived (a peer that
// never stops talking must not eat the memory).
std::optional<QByteArray> exchangeOnLoopback(quint16 port, QByteArrayView request, int silenceMs,
                                             qsizetype maxBytes);
