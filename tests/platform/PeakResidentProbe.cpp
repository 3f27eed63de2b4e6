// Runs a program to its end and prints the most memory it held resident, as
// "peak-resident-kB N" on standard error, then exits as it did. The program is forked
// from this small process: a child of a large one (a test program) starts with that
// one's memory on its account.
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_resident_probe PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return 2;
    std::fprintf(stderr, "peak-resident-kB %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
