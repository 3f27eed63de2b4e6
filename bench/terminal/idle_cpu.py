#!/usr/bin/env python3
"""CPU and memory of a program idling with a pseudo-terminal as its panel.

    bench/terminal/idle_cpu.py [--seconds 60] [--warmup 5] [--pipe] -- PROGRAM [ARGS...]

Runs PROGRAM with no DISPLAY/WAYLAND_DISPLAY on a fresh pty (stdout a pipe with
--pipe), waits for the warm-up, then reports the average CPU of the process (as
% of one core) over the window, its resident memory, and the same for its
children (the metrics server)."""

import argparse
import os
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "terminal"))
from ptyharness import PtyProcess  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--warmup", type=float, default=5)
    parser.add_argument("--pipe", action="store_true")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    home = tempfile.TemporaryDirectory()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=home.name, XDG_CONFIG_HOME=home.name + "/.config", XDG_RUNTIME_DIR=home.name)
    p = PtyProcess(args.command, env, stdout_pipe=args.pipe)
    try:
        p.read_for(args.warmup)
        pid = p.proc.pid
        kids = children(pid)
        start = (cpu_ticks(pid), {k: cpu_ticks(k) for k in kids}, time.monotonic())
        p.read_for(args.seconds)  # keep draining the output, as a terminal would
        elapsed = time.monotonic() - start[2]
        app = 100.0 * (cpu_ticks(pid) - start[0]) / TICKS / elapsed
        print(f"app     pid {pid}: {app:.3f} % of one core over {elapsed:.0f} s, RSS {rss_mb(pid):.1f} MB")
        for k in kids:
            try:
                cpu = 100.0 * (cpu_ticks(k) - start[1][k]) / TICKS / elapsed
                print(f"child   pid {k}: {cpu:.3f} % of one core, RSS {rss_mb(k):.1f} MB")
            except OSError:
                print(f"child   pid {k}: gone")
        print(f"output  {len(p.output)} bytes")
        p.signal(signal.SIGTERM)
        print(f"exit    {p.wait()}")
    finally:
        p.close()


if __name__ == "__main__":
    main()
