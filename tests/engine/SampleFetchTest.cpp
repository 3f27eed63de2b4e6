#include "LoopbackServer.h"
#include "MonitorFixture.h"

#include "engine/SampleFetch.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

using Mode = LoopbackServer::Mode;

TEST(SampleFetch, BodyIsEverythingAfterTheFirstBlankLine)
{
    const std::pair<QByteArray, std::optional<QByteArray>> cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n{}", QByteArray("{}")},
        {"HTTP/1.1 500 Internal Server Error\r\nX: y\r\n\r\n{\"a\":1}", QByteArray("{\"a\":1}")},
        {"HTTP/1.0 200 OK\r\n\r\n{}\r\n\r\n{}", QByteArray("{}\r\n\r\n{}")},
        {"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\r\n{}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [response, body] : cases)
        EXPECT_EQ(httpBody(response), body) << response.constData();
}

TEST(SampleFetch, OneRequestPerConnectionAndAnyStatus)
{
    LoopbackServer server;
    const QByteArray sample = readFixture(QStringLiteral("sample.json"));
    const std::pair<QByteArray, std::optional<QByteArray>> cases[] = {
        {sampleReply(), sample},
        {"HTTP/1.0 500 Internal Server Error\r\n\r\n" + sample, sample}, // status is not read
        {"HTTP/1.0 200 OK\r\nContent-Length: 999999\r\n\r\n{}", QByteArray("{}")},
        {"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n", std::nullopt},
        {"no separator at all", std::nullopt},
        // More than one read's worth, already closed when it arrives: read to the end.
        {"HTTP/1.0 200 OK\r\n\r\n" + QByteArray(20000, 'x') + "}", QByteArray(20000, 'x') + "}"},
    };
    int served = 0;
    for (const auto& [reply, body] : cases) {
        server.setReply(reply);
        EXPECT_EQ(fetchViaSocket(server.port()), body) << reply.left(40).constData();
        EXPECT_EQ(server.connections(), ++served);
        EXPECT_EQ(server.lastRequest(), QByteArray("GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    EXPECT_EQ(kSampleRequest.size(), 39);
}

TEST(SampleFetch, NothingFromAPortWithoutServer)
{
    EXPECT_FALSE(fetchViaSocket(unusedLoopbackPort()));
}

// Waits on the 1.5 s read time-out.
TEST(SampleFetch, SilentAndEndlessPeers)
{
    LoopbackServer server;

    // Answers, then keeps the connection open: delivered after 1.5 s of silence.
    server.setReply(sampleReply(), Mode::ReplyAndHold);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(fetchViaSocket(server.port()), readFixture(QStringLiteral("sample.json")));
    EXPECT_GE(t.elapsed(), 1400);

    server.setReply({}, Mode::Silent);
    EXPECT_FALSE(fetchViaSocket(server.port()));

    // A reply that never ends stops at the cap and counts as no data.
    server.setReply(sampleReply(), Mode::Flood);
    EXPECT_FALSE(fetchViaSocket(server.port()));

    // A byte every 200 ms never falls silent for 1.5 s: the deadline ends the fetch
    // (it used to run for as long as the peer kept trickling).
    server.setReply(sampleReply(), Mode::Trickle);
    t.restart();
    EXPECT_FALSE(fetchViaSocket(server.port()));
    EXPECT_GE(t.elapsed(), kServerDeadlineMs - 100);
    EXPECT_LT(t.elapsed(), kServerDeadlineMs + 1000);
    server.setReply(sampleReply());
}
