#include "LoopbackServer.h"
#include "MonitorFixture.h"

#include "engine/SampleFetch.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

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

// Each peer is waited on for its time-out; the four wait at once, one server each.
TEST(SampleFetch, SilentAndEndlessPeers)
{
    struct Peer {
        const char* name;
        QByteArray reply;
        Mode mode;
        std::optional<QByteArray> body;
        qint64 atLeastMs;
        qint64 underMs;
    };
    const qint64 noLimit = std::numeric_limits<qint64>::max();
    const Peer peers[] = {
        // Answers, then keeps the connection open: delivered after 1.5 s of silence.
        {"reply and hold", sampleReply(), Mode::ReplyAndHold, readFixture(QStringLiteral("sample.json")), 1400, noLimit},
        {"silent", {}, Mode::Silent, std::nullopt, 0, noLimit},
        // A reply that never ends stops at the cap and counts as no data.
        {"flood", sampleReply(), Mode::Flood, std::nullopt, 0, noLimit},
        // A byte every 200 ms never falls silent for 1.5 s: the deadline ends the fetch
        // (it used to run for as long as the peer kept trickling).
        {"trickle", sampleReply(), Mode::Trickle, std::nullopt, kServerDeadlineMs - 100, kServerDeadlineMs + 1000},
    };
    struct Fetch {
        std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
        std::future<std::pair<std::optional<QByteArray>, qint64>> outcome;
    };
    std::vector<Fetch> fetches(std::size(peers));
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        fetches[i].server->setReply(peers[i].reply, peers[i].mode);
        fetches[i].outcome = std::async(std::launch::async, [port = fetches[i].server->port()] {
            QElapsedTimer t;
            t.start();
            auto body = fetchViaSocket(port);
            return std::make_pair(std::move(body), t.elapsed());
        });
    }
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        SCOPED_TRACE(peers[i].name);
        const auto [body, ms] = fetches[i].outcome.get();
        EXPECT_EQ(body, peers[i].body);
        EXPECT_GE(ms, peers[i].atLeastMs);
        EXPECT_LT(ms, peers[i].underMs);
        // Lets a trickling server's thread go on to the next connection.
        fetches[i].server->setReply(sampleReply());
    }
}
