#!/usr/bin/env python3
"""The update check's web helper: its peak resident memory for each kind of answer.

    bench/update/web_get_rss.py [--build build/dev] [--runs 3]

Serves each answer from a loopback server in this process, runs the shipped helper
(Brimlo.app/Contents/MacOS/brimlo-web-get) under tests/platform/peak_resident_probe,
which forks it from a small process and reads its peak from the kernel when it ends
(its VmHWM; a child of this Python process would start with Python's memory on its
account), reads what it passes on as the app does, and prints the helper's closing
line and the smallest and largest peak of the runs; first, for comparison, a request
refused before Qt starts. The aim is 16 MB for every answer. Memory only: nothing
here is timed."""

import argparse
import os
import socket
import subprocess
import sys
import threading

GIB = 1 << 30
CHUNK = b"x" * 65536


def serve(listener, answer):
    """Answers every connection with answer() -> (head, body bytes to send)."""
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        with conn:
            try:
                conn.recv(65536)
                head, size = answer()
                conn.sendall(head)
                sent = 0
                while sent < size:
                    piece = CHUNK if size - sent >= len(CHUNK) else CHUNK[: size - sent]
                    conn.sendall(piece)
                    sent += len(piece)
            except OSError:
                pass  # the helper hung up: what an over-long answer should get


def head(length=None):
    lines = [b"HTTP/1.1 200 OK", b"Content-Type: application/json", b"Connection: close"]
    if length is not None:
        lines.append(b"Content-Length: %d" % length)
    return b"\r\n".join(lines) + b"\r\n\r\n"


ANSWERS = [
    ("a 2-byte answer (at rest)", lambda: (head(2) + b"{}", 0)),
    ("a 4 MiB answer (the limit)", lambda: (head(4 << 20), 4 << 20)),
    ("1 GiB without a length", lambda: (head(), GIB)),
    ("1 GiB with its length", lambda: (head(GIB), GIB)),
]


def run_helper(probe, helper, url):
    done = subprocess.run([probe, helper, "10000", url], capture_output=True, timeout=60)
    at = done.stdout.rfind(b"WEBGET ")
    report = done.stdout[at:].strip().decode(errors="replace") if at >= 0 else "(none)"
    peak = 0
    for line in done.stderr.decode(errors="replace").splitlines():
        if line.startswith("peak-resident-kB "):
            peak = int(line.split()[1])
    return report, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/dev")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    helper = os.path.join(args.build, "Brimlo.app/Contents/MacOS/brimlo-web-get")
    probe = os.path.join(args.build, "tests/platform/peak_resident_probe")
    for path in (helper, probe):
        if not os.access(path, os.X_OK):
            sys.exit(f"no {path}: build first (with the tests)")

    print(f"{'answer':32} {'report':22} peak resident (MB)")
    # Refused before Qt starts: what loading the executable and its libraries costs.
    runs = [run_helper(probe, helper, "ftp://127.0.0.1/") for _ in range(args.runs)]
    peaks = sorted(peak for _, peak in runs)
    print(f"{'none (the program alone)':32} {runs[0][0]:22} {peaks[0] / 1024:.1f}–{peaks[-1] / 1024:.1f}")
    for name, answer in ANSWERS:
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        threading.Thread(target=serve, args=(listener, answer), daemon=True).start()
        url = f"http://127.0.0.1:{listener.getsockname()[1]}/repos/brimlo/brimlo/releases/latest"
        runs = [run_helper(probe, helper, url) for _ in range(args.runs)]
        listener.close()
        peaks = sorted(peak for _, peak in runs)
        print(f"{name:32} {runs[0][0]:22} {peaks[0] / 1024:.1f}–{peaks[-1] / 1024:.1f}")


if __name__ == "__main__":
    main()
