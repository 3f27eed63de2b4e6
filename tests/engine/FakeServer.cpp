// Stands in for the metrics server in tests. Copied into a temporary bundle as
// Contents/MacOS/macmon; everything it does is steered by files beside it:
//   launches.log  one line per start: "<pid> <arguments>" (appended)
//   mode          words: "exit" (quit at once), "ignore-term" (survive SIGTERM),
//                 "hang" (read requests, never answer), "slow" (answer after
//                 300 ms); re-read per request
//   sample.json   the body it serves
// "GET /quit" makes it exit.

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir;

std::string readFile(const std::string& name)
{
    std::ifstream in(g_dir + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool modeHas(const char* word)
{
    return readFile("mode").find(word) != std::string::npos;
}

} // namespace

int main(int argc, char* argv[])
{
    char exe[PATH_MAX] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return 2;
    g_dir = exe;
    g_dir.erase(g_dir.rfind('/'));

    // Before the launch is logged: tests may send SIGTERM as soon as they see it.
    if (modeHas("ignore-term"))
        std::signal(SIGTERM, SIG_IGN);
    {
        std::ofstream log(g_dir + "/launches.log", std::ios::app);
        log << getpid();
        for (int i = 1; i < argc; ++i)
            log << ' ' << argv[i];
        log << '\n';
    }
    if (modeHas("exit"))
        return 3;

    int port = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0)
        return 4;

    std::vector<int> held;
    for (;;) {
        const int client = accept(fd, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, static_cast<size_t>(n));
        }
        if (request.rfind("GET /quit", 0) == 0)
            return 0;
        if (modeHas("hang")) {
            held.push_back(client);
            continue;
        }
        if (modeHas("slow"))
            usleep(300 * 1000);
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + readFile("sample.json");
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client);
    }
}
