#!/usr/bin/env python3
"""Brimlo's resident memory in the panel, started as at login, and what holds it.

    bench/menubar/panel_rss.py [--build build/dev] [--wait 15] [--top 12]

Starts a private session bus, the stand-in panel (bench/menubar/sni_host) and Brimlo
with --autostart in a network namespace of its own (loopback up, nothing else), as
bench/side_by_side.py does; waits past the launch-time update check (3 s), then
prints VmRSS and PSS, whether the TLS, Kerberos and proxy libraries are mapped, and the
resident size of the largest mappings per file from /proc/PID/smaps. Memory only:
nothing here is timed, so a busy machine does not skew it."""

import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from side_by_side import brimlo_home, private_bus, start_process, stop_processes  # noqa: E402

WATCHED = ("libcrypto", "libssl", "libqopensslbackend", "libgssapi_krb5", "libkrb5", "libproxy")


def field_kb(pid, key, table="status"):
    """A "Key: N kB" line of /proc/PID/status (or smaps_rollup)."""
    with open(f"/proc/{pid}/{table}") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def by_file(pid, key="Rss"):
    """Resident (or proportional, key "Pss") kB per mapped file; anonymous memory under its
    bracketed name."""
    sizes = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if head and "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                name = head[5] if len(head) >= 6 else "[anon]"
            elif head and head[0] == key + ":":
                sizes[name] += int(head[1])
    return sizes


def mapped(pid):
    with open(f"/proc/{pid}/maps") as f:
        text = f.read()
    return {lib: lib in text for lib in WATCHED}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/dev")
    ap.add_argument("--wait", type=float, default=15)
    ap.add_argument("--top", type=int, default=12)
    args = ap.parse_args()
    app = os.path.abspath(os.path.join(args.build, "Brimlo.app/Contents/MacOS/brimlo"))
    host = os.path.abspath(os.path.join(args.build, "bench/menubar/sni_host"))
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM")}
    tmp = tempfile.mkdtemp(prefix="brimlo-rss-")
    procs = []

    def start(argv, env, stdout=subprocess.DEVNULL):
        return start_process(procs, argv, env, stdout)

    try:
        env = dict(env, DBUS_SESSION_BUS_ADDRESS=private_bus(procs, tmp, env))
        start([host], env, subprocess.PIPE).stdout.readline()
        home = brimlo_home(tmp, "home")
        env = dict(env, HOME=home, XDG_CONFIG_HOME=home + "/.config", QT_QPA_PLATFORM="offscreen")
        # unshare and sh exec in turn, so the pid is Brimlo's own.
        brimlo = start(["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", app, "--autostart"],
                       env)
        time.sleep(args.wait)
        pid = brimlo.pid
        if brimlo.poll() is not None:
            raise SystemExit(f"brimlo exited with {brimlo.returncode}")
        print(f"brimlo pid {pid} after {args.wait:.0f} s: VmRSS {field_kb(pid, 'VmRSS') / 1024:.1f} MB"
              f" (RssAnon {field_kb(pid, 'RssAnon') / 1024:.1f}, RssFile {field_kb(pid, 'RssFile') / 1024:.1f}),"
              f" PSS {field_kb(pid, 'Pss', 'smaps_rollup') / 1024:.1f} MB")
        print("mapped: " + ", ".join(f"{lib} {'yes' if on else 'no'}" for lib, on in mapped(pid).items()))
        rss, pss = by_file(pid), by_file(pid, "Pss")
        print("largest resident mappings (kB, RSS and PSS):")
        for name, kb in rss.most_common(args.top):
            print(f"  {kb:7d} {pss[name]:7d}  {name}")
        watched = {n: kb for n, kb in rss.items() if any(lib in n for lib in WATCHED)}
        for name, kb in sorted(watched.items(), key=lambda item: -item[1]):
            print(f"  watched {kb:5d}  {name}")
    finally:
        stop_processes(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
