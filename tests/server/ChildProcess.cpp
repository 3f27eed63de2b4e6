/*
 * Runs a program on three pipes so that a test can feed it, read what it prints and learn how it
 * ended. The constructor spawns it and writes its input before returning; the other methods share
 * the process id and the two read ends. The stored status also marks the child as gone: once set,
 * no signal or wait goes to that id.
 */
#include "ChildProcess.h"

#include "HttpClient.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using Clock = std::chrono::steady_clock;

std::string serverPath()
{
    return std::string(BRIMLO_BUNDLE_DIR) + "/Contents/MacOS/macmon";
}

std::size_t openDescriptors(pid_t pid)
{
    std::error_code ec;
    const std::filesystem::directory_iterator fds("/proc/" + std::to_string(pid) + "/fd", ec);
    return ec ? 0 : static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
}

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args,
                           const std::string& input)
{
    args.insert(args.begin(), program);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipes' other ends out of the child, while dup2 gives it 0, 1 and 2
    // without that flag. Holding the write end of its own input, it would wait for an end of file
    // that never comes.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) {
        // With these two set, kill(), terminate() and the destructor send nothing and waitExit()
        // answers 127 at once.
        pid_ = -1;
        status_ = 127; // as a shell reports a program it cannot run
    }
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Small inputs only: the pipe's buffer takes them whole.
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t sent = 0; sent < input.size();) {
        const ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    out_ = out[0];
    err_ = err[0];
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !status_) kill();
    ::close(out_);
    ::close(err_);
}

void ChildProcess::terminate()
{
    if (pid_ > 0 && !status_) ::kill(pid_, SIGTERM);
}

void ChildProcess::kill()
{
    // A reaped id may already belong to another process, so it must get no signal.
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    status_ = 128 + SIGKILL;
}

std::string ChildProcess::readLine(int timeoutMs)
{
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        // Reading single bytes leaves what follows the line feed in the pipe for stdoutText().
        char c;
        if (::read(out_, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

int ChildProcess::waitForPort()
{
    const std::string line = readLine(20000);
    // The last colon precedes the port, even where the address has colons of its own.
    const auto colon = line.rfind(':');
    if (line.rfind("brimlo-server: listening on ", 0) != 0 || colon == std::string::npos) return 0;
    return std::atoi(line.c_str() + colon + 1);
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!status_ && Clock::now() < deadline) {
        // A child can be reaped only once, hence the stored status: exit code 3 gives 3, death by
        // SIGTERM 128 + 15 = 143.
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_)
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

std::string ChildProcess::stdoutText()
{
    return testclient::readAll(out_, 5000);
}

std::string ChildProcess::stderrText()
{
    return testclient::readAll(err_, 5000);
}
