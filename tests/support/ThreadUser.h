#pragma once

#include <sys/syscall.h>
#include <unistd.h>

// This thread runs as another user while the object lives (the system call itself:
// glibc's setresuid would change every thread). For root, whose signals reach every
// process, to meet the kernel's refusal as an ordinary user does; for anyone else it
// changes nothing, and isSwitched() is false.
class ThreadUser {
public:
    explicit ThreadUser(uid_t uid = 65534)
    {
        if (::geteuid() == 0)
            // The real user too: the kernel lets a signal through when either matches.
            // The saved one stays root, to come back.
            switched_ = ::syscall(SYS_setresuid, uid, uid, -1) == 0;
    }
    ~ThreadUser()
    {
        if (switched_)
            ::syscall(SYS_setresuid, 0, 0, -1);
    }
    ThreadUser(const ThreadUser&) = delete;
    ThreadUser& operator=(const ThreadUser&) = delete;
    bool isSwitched() const { return switched_; }

private:
    bool switched_ = false;
};
