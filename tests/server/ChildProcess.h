#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A child process with its standard input, output and error on pipes; killed
// and reaped on destruction if it still runs.
class ChildProcess {
public:
    // `input` is written to the child's standard input, which is then closed.
    ChildProcess(const std::string& program, std::vector<std::string> args, const std::string& input = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A line of standard output, without its line feed; empty after timeoutMs.
    std::string readLine(int timeoutMs);
    // The port of the server's "listening on" line, or 0.
    int waitForPort();
    // The exit status once the child has exited (within timeout), else nullopt.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    // Kills the child at once and reaps it.
    void kill();
    // Asks the child to stop (SIGTERM).
    void terminate();
    std::string stdoutText();
    std::string stderrText();
    pid_t pid() const { return pid_; } // -1 when it could not be started

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::optional<int> status_;
};

// The built server program.
std::string serverPath();

// How many descriptors a process has open (0 when it cannot be seen).
std::size_t openDescriptors(pid_t pid);
