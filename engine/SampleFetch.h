#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The one request the server answers.
inline constexpr QByteArrayView kSampleRequest = "GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
// A sample is about 2 KB; anything near this is not a sample.
inline constexpr qsizetype kMaxSampleResponse = 4 * 1024 * 1024;
inline constexpr int kServerSilenceMs = 1500;
// The longest a whole fetch may take: a reply held open still arrives (after the
// 1.5 s of silence), while a peer that trickles bytes cannot keep a fetch forever.
inline constexpr int kServerDeadlineMs = 3000;

// Everything after the first CR LF CR LF; none if there is no separator or the
// body is empty. Status and headers are not looked at.
std::optional<QByteArray> httpBody(const QByteArray& response);

// Asks the server on 127.0.0.1:port for one sample and returns the body. Blocks
// for up to 1.5 s per silent read and 3 s in all: run it off the main thread.
std::optional<QByteArray> fetchViaSocket(quint16 port);
