#!/usr/bin/env python3
"""The benches' own CPU load: 0 to 360 ms of one core each second, the same pattern
every run, so a machine's CPU figure moves every second whatever else runs (an idle
machine leaves labels standing still). Runs until it is stopped."""

import time

k = 0
while True:
    start = time.monotonic()
    while time.monotonic() - start < (k * 7 % 10) * 0.04:
        pass
    k += 1
    time.sleep(max(0.0, 1 - (time.monotonic() - start)))
