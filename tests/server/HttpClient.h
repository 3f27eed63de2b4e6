#pragma once

#include <string>
#include <string_view>

// A plain blocking loopback client for the tests.
namespace testclient {

int connectLoopback(int port); // -1 on failure
bool sendAll(int fd, std::string_view bytes);
// Reads until the peer closes or timeoutMs pass; `closed` tells which.
std::string readAll(int fd, int timeoutMs, bool* closed = nullptr);

struct Reply {
    int status = 0;
    std::string head;
    std::string body;
    bool closed = false; // the server closed the connection after replying
};
Reply parseReply(const std::string& bytes);
// One request on a fresh connection; status 0 when nothing came back.
Reply fetch(int port, std::string_view request = "GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n",
            int timeoutMs = 10000);
std::string header(const Reply& r, std::string_view name);

} // namespace testclient
