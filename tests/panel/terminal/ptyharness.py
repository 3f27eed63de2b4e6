"""Runs a program with a real pseudo-terminal as its controlling terminal."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time


def stty_g(fd):
    return subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, check=True).stdout.strip()


class PtyProcess:
    """The program's stdin and stderr are the pty's slave side; stdout is the slave
    too, or a pipe when stdout_pipe is set. The test reads the master side, as the
    user's terminal emulator would."""

    def __init__(self, argv, env, stdout_pipe=False, columns=100, rows=24):
        self.master, self.slave = os.openpty()
        self.resize(columns, rows)
        self.modes_before = stty_g(self.slave)
        self.output = b""
        slave = self.slave

        def become_controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(
            argv, env=env, stdin=slave, stdout=subprocess.PIPE if stdout_pipe else slave, stderr=slave,
            start_new_session=True, preexec_fn=become_controlling_terminal)
        self.source = self.proc.stdout.fileno() if stdout_pipe else self.master

    def read_until(self, pattern, timeout=20.0, since=0):
        """Reads until the output from offset `since` on matches; returns the match or None."""
        regex = re.compile(pattern, re.S)
        deadline = time.monotonic() + timeout
        while True:
            found = regex.search(self.output, since)
            if found:
                return found
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                return regex.search(self.output, since)

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self._read(deadline - time.monotonic()):
            pass

    def read_pending(self, quiet=0.1):
        """Reads what has been written, until nothing more comes for `quiet` seconds."""
        while self._read(quiet):
            pass

    def _read(self, timeout):
        ready, _, _ = select.select([self.source], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.source, 65536)
        except OSError:
            return False
        # The terminal's output processing (ONLCR) turns our "\r\n" into "\r\r\n".
        self.output = (self.output + data).replace(b"\r\r\n", b"\r\n")
        return bool(data)

    def close_stdout(self):
        """The panel goes away: the reading end of the stdout pipe is closed."""
        self.proc.stdout.close()
        self.source = self.master

    def resize(self, columns, rows):
        """As a terminal window changes size: the kernel sends SIGWINCH to the foreground."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def send(self, data):
        os.write(self.master, data)

    def signal(self, signo):
        self.proc.send_signal(signo)

    def wait(self, timeout=20.0):
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self.read_pending()  # what it wrote last
        return status

    def modes(self):
        return stty_g(self.slave)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc.stdout:
            self.proc.stdout.close()
        os.close(self.master)
        os.close(self.slave)


def wait_stopped(pid, timeout=10.0):
    """Waits until the child is stopped (as by Ctrl-Z); True when it is."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        if state == "T":
            return True
        time.sleep(0.02)
    return False


SIGNALS = {"SIGTERM": signal.SIGTERM, "SIGINT": signal.SIGINT, "SIGHUP": signal.SIGHUP}



def run_cases_side_by_side(argv, wrap=(), jobs=8):
    """Runs the calling script's test cases at once, each in a process of its own: they
    spend their time waiting on the programs' own timers. `argv` runs the script again,
    with one case's name appended; `wrap` is the command each runs under (a namespace
    of its own, say). Prints each case's report in order; returns the exit status."""
    import concurrent.futures
    import unittest
    ids = []
    pending = [unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])]
    while pending:
        for item in pending.pop():
            if isinstance(item, unittest.TestSuite):
                pending.append(item)
            else:
                ids.append(item.id().split(".", 1)[1])
    ids.sort()

    def run(case):
        return subprocess.run([*wrap, *argv, case], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(run, ids))
    failed = [case for case, result in zip(ids, results) if result.returncode != 0]
    for result in results:
        sys.stdout.write(result.stdout.decode(errors="replace"))
    print(f"{len(ids)} cases side by side, {len(failed)} failed" + (": " + ", ".join(failed) if failed else ""))
    return 1 if failed else 0
