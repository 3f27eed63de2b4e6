#!/usr/bin/env python3
"""The benches' own CPU load, the same pattern every run, so a machine's CPU figure
moves whatever else runs (an idle machine leaves labels standing still). Runs until
it is stopped.

    cpu_load.py          0 to 360 ms of one core each second, in a ten-second pattern
    cpu_load.py --steps  a staircase of the whole machine's CPU: 0, 1.5, 3 ... 13.5 %, again

With the staircase, any one-second window sees 1.5 points more than the window a
second before, except at most one of the two windows across the drop, so a figure
rounded to whole percent changes in at least nine seconds of ten whatever the phase
of its sampling against the load's. The first pattern leaves that to the phase: a
figure sampled half a second off it changes in 6 seconds of 10, one in step with it
in 8, which is how often a label changes and so what it costs."""

import ctypes
import math
import os
import signal
import sys
import time

STEP_PERCENT = 1.5
STEPS = 10
MAX_BUSY_S = 0.8  # of one core a second per process, so the pattern keeps its second
# Each second's load spread evenly over it, so a window that straddles two seconds
# sees each in proportion to its share of the window.
SLICES = 20


def busy_for(seconds):
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        pass


def run(busy_at, slices=1):
    """busy_at(k): seconds of this process's core to burn in second k, spread over
    the second in that many slices."""
    k = 0
    next_slice = time.monotonic()
    while True:
        busy = busy_at(k) / slices
        for _ in range(slices):
            busy_for(busy)
            next_slice += 1 / slices
            time.sleep(max(0.0, next_slice - time.monotonic()))
        k += 1


def main():
    if "--steps" not in sys.argv[1:]:
        run(lambda k: (k * 7 % 10) * 0.04)
        return
    cores = os.cpu_count() or 1
    top = (STEPS - 1) * STEP_PERCENT / 100 * cores  # seconds of one core in the top step
    workers = max(1, math.ceil(top / MAX_BUSY_S))
    # All workers share one start, so their steps line up; they end with this process.
    children = []
    for _ in range(workers - 1):
        pid = os.fork()
        if pid == 0:
            ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
            break
        children.append(pid)
    if children:
        def stop(*_):
            for pid in children:
                os.kill(pid, signal.SIGTERM)
            os._exit(0)
        signal.signal(signal.SIGTERM, stop)
        signal.signal(signal.SIGINT, stop)
    run(lambda k: (k % STEPS) * STEP_PERCENT / 100 * cores / workers, SLICES)


if __name__ == "__main__":
    main()
