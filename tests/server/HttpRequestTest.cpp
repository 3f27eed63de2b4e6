/*
 * Checks the HTTP request code as plain functions on strings, with no socket or thread. The steps
 * follow a request's path: requestHeadLength finds where the head ends, routeRequest turns that
 * head into a status, a resource and a query, and jsonResponse and errorResponse build the reply
 * bytes. The tests share no state, so each can run alone and in any order.
 */
#include "server/http/HttpRequest.h"

#include <gtest/gtest.h>

using namespace server;

TEST(HttpRequest, HeadEndsAtTheFirstBlankLine)
{
    // The length counts the blank line: 20 bytes of request line, 17 of Host and the closing 2
    // make 39.
    EXPECT_EQ(requestHeadLength("GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"), 39u);
    // Bare line feeds end a head too, and the body after them is not counted: 18 + 1 + 1 = 20.
    EXPECT_EQ(requestHeadLength("GET /json HTTP/1.0\n\nbody"), 20u);
    // One line end is not a blank line, so there is no length yet.
    EXPECT_EQ(requestHeadLength("GET /json HTTP/1.0\r\nHost: x\r\n"), std::nullopt);
    EXPECT_EQ(requestHeadLength(""), std::nullopt);
}

TEST(HttpRequest, Routes)
{
    struct Case {
        const char* head;
        // The two statuses differ only for a request that could be served: 200 becomes 503 without
        // a sample, while 400, 404 and 405 stay as they are.
        int withSample;
        int withoutSample;
        Resource resource = Resource::None; // what a 200 serves
    };
    const Case cases[] = {
        {"GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", 200, 503,
         Resource::Json}, // exactly what the app sends
        {"GET /json HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n", 200, 503, Resource::Json},
        {"GET /json?x=1 HTTP/1.1\n\n", 200, 503, Resource::Json},
        {"GET http://127.0.0.1:19191/json HTTP/1.1\r\n\r\n", 200, 503, Resource::Json},
        {"GET / HTTP/1.1\r\n\r\n", 404, 404},
        {"GET /json/ HTTP/1.1\r\n\r\n", 404, 404},
        {"GET /metrics HTTP/1.1\r\nAccept: text/plain;version=0.0.4\r\n\r\n", 200, 503, Resource::Metrics},
        {"GET /metrics?name[]=x HTTP/1.0\r\n\r\n", 200, 503, Resource::Metrics},
        {"GET /metric HTTP/1.0\r\n\r\n", 404, 404},
        {"GET /processes?limit=5 HTTP/1.1\r\n\r\n", 200, 503, Resource::Processes},
        {"GET /processes/ HTTP/1.1\r\n\r\n", 404, 404},
        {"POST /processes HTTP/1.1\r\n\r\n", 405, 405},
        {"POST /metrics HTTP/1.1\r\n\r\n", 405, 405},
        {"POST /json HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405, 405},
        {"HEAD /json HTTP/1.1\r\n\r\n", 405, 405},
        {"GET /json\r\n\r\n", 400, 400}, // HTTP/0.9
        {"GET /json HTTP/2.0\r\n\r\n", 400, 400},
        {"GET  /json HTTP/1.1\r\n\r\n", 400, 400},
        {"GET /json HTTP/1.1 extra\r\n\r\n", 400, 400},
        {"G(T /json HTTP/1.1\r\n\r\n", 400, 400},
        {"GET json HTTP/1.1\r\n\r\n", 400, 400},
        {"GET /json HTTP/1.1\r\nno colon here\r\n\r\n", 400, 400},
        {"GET /json HTTP/1.1\r\nBad Name: x\r\n\r\n", 400, 400},
        {"GET /json HTTP/1.1\r\nX: a\x01z\r\n\r\n", 400, 400},
        {"\r\n\r\n", 400, 400},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n\n", 400, 400}, // a TLS hello
    };
    for (const Case& c : cases) {
        // Starts as a value no refused row expects, so a refusal that left the resource unwritten
        // would fail here.
        Resource resource = Resource::Json;
        EXPECT_EQ(routeRequest(c.head, true, &resource), c.withSample)
            << testing::PrintToString(std::string(c.head));
        EXPECT_EQ(resource, c.resource) << testing::PrintToString(std::string(c.head));
        EXPECT_EQ(routeRequest(c.head, false), c.withoutSample)
            << testing::PrintToString(std::string(c.head));
    }
}

TEST(HttpRequest, QueryIsHandedOver)
{
    struct Case {
        const char* head;
        const char* query;
    };
    // A fragment ends the target, so a question mark after # starts no query, and a path that is
    // not found hands over an empty one.
    const Case cases[] = {
        {"GET /processes?limit=5&sort=memory HTTP/1.1\r\n\r\n", "limit=5&sort=memory"},
        {"GET /processes HTTP/1.1\r\n\r\n", ""},
        {"GET /processes? HTTP/1.1\r\n\r\n", ""},
        {"GET /processes?limit=2#top HTTP/1.1\r\n\r\n", "limit=2"},
        {"GET /processes#top?limit=2 HTTP/1.1\r\n\r\n", ""},
        {"GET http://127.0.0.1:19191/processes?sort=cpu HTTP/1.1\r\n\r\n", "sort=cpu"},
        {"GET /nothing?limit=2 HTTP/1.1\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        // A marker no row expects: it shows that even an empty query is written.
        std::string_view query = "unset";
        routeRequest(c.head, true, nullptr, &query);
        EXPECT_EQ(query, c.query) << c.head;
    }
}

TEST(HttpRequest, ReplyBytes)
{
    // Compared whole, so header order counts too; the 7 is the byte length of the body.
    EXPECT_EQ(jsonResponse(200, "{\"a\":1}"),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n{\"a\":1}");
    const std::string notAllowed = errorResponse(405);
    EXPECT_NE(notAllowed.find("\r\nAllow: GET\r\n"), std::string::npos);
    // Skipping the 4 bytes of the blank line leaves just the body.
    EXPECT_EQ(errorResponse(503).substr(errorResponse(503).find("\r\n\r\n") + 4),
              "{\"error\":\"no sample yet\",\"status\":503}");
}
