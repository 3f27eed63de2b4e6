#!/usr/bin/env python3
"""CPU time and wake-ups of each thread of Brimlo and its server, per second.

    python3 bench/thread_wakeups.py SECONDS BUILD [BUILD ...]      (MODE=pipe for pipe mode)

Each build runs as at login (--autostart) in a network namespace of its own; in panel mode
(the default) beside a private session bus and the stand-in panel. Several builds run side by
side, so an A/B comparison sees the same machine. "runs" counts how often a thread was put on a
CPU (schedstat), which on an otherwise idle machine is its wake-ups. Runs as root (unshare)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import side_by_side as sbs  # noqa: E402


def own_loopback(argv):
    return ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh"] + argv


def tree(pid):
    out = [pid]
    for q in os.listdir("/proc"):
        if not q.isdigit():
            continue
        try:
            with open(f"/proc/{q}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        if ppid == pid:
            out += tree(int(q))
    return out


def snapshot(pids):
    r = {}
    for pid in pids:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for t in tids:
            try:
                with open(f"/proc/{pid}/task/{t}/comm") as f:
                    name = f.read().strip()
                with open(f"/proc/{pid}/task/{t}/schedstat") as f:
                    fields = f.read().split()
                r[(pid, int(t))] = (name, int(fields[0]), int(fields[2]))
            except OSError:
                pass
    return r


def main():
    seconds = float(sys.argv[1])
    builds = [os.path.abspath(b) for b in sys.argv[2:]]
    mode = os.environ.get("MODE", "panel")
    tmp = tempfile.mkdtemp(prefix="brimlo-wakeups-")
    base_env = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM")}
    procs, apps = [], {}
    try:
        for k, b in enumerate(builds):
            app = b + "/Brimlo.app/Contents/MacOS/brimlo"
            env = dict(base_env, HOME=sbs.brimlo_home(tmp, f"home{k}"))
            env["XDG_CONFIG_HOME"] = env["HOME"] + "/.config"
            env["XDG_RUNTIME_DIR"] = env["HOME"] + "/run" # a lock of its own (no bus in pipe mode)
            if mode == "pipe":
                p = sbs.start_process(procs, own_loopback([app, "--autostart"]), env, subprocess.PIPE)
                sbs.drain(p.stdout)
            else:
                bus_dir = os.path.join(tmp, f"bus{k}")
                os.makedirs(bus_dir)
                env["DBUS_SESSION_BUS_ADDRESS"] = sbs.private_bus(procs, bus_dir, base_env)
                host = sbs.start_process(procs, [b + "/bench/menubar/sni_host"], env, subprocess.PIPE)
                host.stdout.readline()
                env["QT_QPA_PLATFORM"] = "offscreen"
                p = sbs.start_process(procs, own_loopback([app, "--autostart"]), env)
            apps[b] = p
        time.sleep(sbs.STARTUP_S)
        trees = {b: tree(p.pid) for b, p in apps.items()}
        before = {b: snapshot(t) for b, t in trees.items()}
        t0 = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - t0
        after = {b: snapshot(t) for b, t in trees.items()}
        for b in trees:
            total = app_only = 0
            lines = []
            for key, (name, ns, runs) in after[b].items():
                if key not in before[b] or name in ("sh", "unshare"):
                    continue
                d = ns - before[b][key][1]
                r = runs - before[b][key][2]
                total += d
                if name != "macmon":
                    app_only += d
                if r:
                    lines.append(f"    {name:16} {d / elapsed / 1e3:7.1f} us/s {r / elapsed:5.2f} runs/s")
            print(f"{b} ({mode}): app {app_only / elapsed / 1e3:.1f} us/s, with its server {total / elapsed / 1e3:.1f} us/s")
            print("\n".join(lines))
    finally:
        sbs.stop_processes(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
