#!/usr/bin/env python3
"""The dashboard with its processes table shown, beside htop and btop, with many idle processes.

    bench/processes/dashboard_table_vs_htop.py --build build/dev [--before BUILD]
        [--seconds 60] [--counts 500 5000] [--rounds 1]          (root: cgroups)

For each count, that many idle `sleep` processes are started (killed afterwards), then
these run side by side, each in a cgroup of its own, so every thread and child counts:
  brimlo-table   Brimlo with its dashboard open and its processes table shown, at 1 s,
                 with its server (offscreen: the drawing is the program's, no X server)
  brimlo-dashboard  the same with the table hidden
  brimlo-panel   Brimlo as at login (--autostart, label to a pipe), menu closed, with its server
  before-panel   the same from the --before build (the app without a process list)
  htop           Debian's htop, its defaults, -d 10 (1 s), on a pseudo-terminal
  btop           Debian's btop, update_ms 1000, on a pseudo-terminal
Each Brimlo gets a network namespace of its own (port 19191). Prints CPU (% of one core,
from the cgroup's own counter) and resident memory."""

import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "panel", "terminal"))
import side_by_side as sbs  # noqa: E402
from processes_vs_htop import drain, process_count, start_peers, start_sleepers, stop_sleepers  # noqa: E402
from ptyharness import PtyProcess  # noqa: E402
import threading  # noqa: E402


def brimlo_home(tmp, name, table):
    home = os.path.join(tmp, name)
    os.makedirs(os.path.join(home, ".config", "brimlo"))
    os.makedirs(os.path.join(home, "run"), mode=0o700)  # its own single-instance lock
    with open(os.path.join(home, ".config", "brimlo", "brimlo.conf"), "w") as f:
        f.write("[General]\nbrimlo.onboardingDone=true\nbrimlo.intervalMs=1000\n")
        f.write(f"brimlo.processesShown={'true' if table else 'false'}\n")
    return home


def run_round(args, groups, tmp, count, rnd):
    names = ["brimlo-table", "brimlo-dashboard", "brimlo-panel", "htop", "btop"] + (["before-panel"] if args.before else [])
    g = {n: groups.make(f"{n}-{count}-{rnd}") for n in names}
    procs = []
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "NO_COLOR")}

    def app_of(build):
        return os.path.abspath(os.path.join(build, "Brimlo.app/Contents/MacOS/brimlo"))

    # Started by hand, Brimlo opens its dashboard at once; offscreen it is on screen.
    # Without a bus the label goes to stdout, a pipe here; with one, to the bus.
    for name, build, argv, table in (("brimlo-table", args.build, [], True),
                                     ("brimlo-dashboard", args.build, [], None),
                                     ("brimlo-panel", args.build, ["--autostart"], False),
                                     ("before-panel", args.before, ["--autostart"], False)):
        if name not in g:
            continue
        window = table is not False
        home = brimlo_home(tmp, f"{name}-{count}-{rnd}", bool(table))
        env = dict(base, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_RUNTIME_DIR=home + "/run")
        if window:
            # A desktop session of its own (a bus), so it opens the window, offscreen.
            bus_dir = os.path.join(home, "bus")
            os.makedirs(bus_dir)
            env.update(QT_QPA_PLATFORM="offscreen", DBUS_SESSION_BUS_ADDRESS=sbs.private_bus(procs, bus_dir, base))
        p = sbs.start_process(procs, sbs.in_group(g[name], [app_of(build)] + argv, netns=True), env,
                              subprocess.DEVNULL if window else subprocess.PIPE)
        if not window:
            sbs.drain(p.stdout)

    tty = dict(base, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    htop, btop = start_peers(tmp, g, tty, f"{count}-{rnd}")
    stop = threading.Event()
    for p in (htop, btop):
        drain(p, stop)

    time.sleep(args.warmup)
    for p in procs:
        if p.poll() is not None:
            print(f"  note: {p.args[-1]} ended early ({p.returncode})", file=sys.stderr)
    before = {n: groups.cpu_ns(p) for n, p in g.items()}
    t0 = time.monotonic()
    time.sleep(args.seconds)
    elapsed = time.monotonic() - t0
    after = {n: groups.cpu_ns(p) for n, p in g.items()}
    result = {"elapsed": elapsed, "processes": process_count(), "cpu": {}, "rss": {}}
    for n, p in g.items():
        result["cpu"][n] = (after[n] - before[n]) / 1e9 / elapsed * 100
        result["rss"][n] = {sbs.comm(pid): sbs.rss_mb(pid) for pid in groups.pids(p) if sbs.comm(pid) != "sh"}
    stop.set()
    for p in (htop, btop):
        p.send(b"q")
    for p in (htop, btop):
        p.wait(10)
        p.close()
    sbs.stop_processes(procs)
    return result


def report(r, count):
    c = r["cpu"]
    print(f"{count} idle processes ({r['processes']} in all), window {r['elapsed']:.0f} s")
    for n in c:
        rss = ", ".join(f"{k} {v:.1f} MB" for k, v in sorted(r["rss"][n].items()))
        print(f"  {n:13} CPU {c[n]:7.3f} % of one core   RSS {rss}")
    for other in ("htop", "btop"):
        print(f"  brimlo-table / {other}: {c['brimlo-table'] / (c[other] or 1e-9):.3f}x")


def main():
    ap = argparse.ArgumentParser()
    sbs.round_arguments(ap)
    ap.set_defaults(seconds=60, warmup=8)
    ap.add_argument("--before", help="a build of the app without the process list, for the panel's before figure")
    ap.add_argument("--counts", type=int, nargs="+", default=[500, 5000])
    args = ap.parse_args()
    for program in ("htop", "btop"):
        if not shutil.which(program):
            raise SystemExit(f"{program} is not installed (apt-get install {program})")

    def one_round(groups, tmp, rnd):
        for count in args.counts:
            leader = start_sleepers(count)
            try:
                report(run_round(args, groups, tmp, count, rnd), count)
            finally:
                stop_sleepers(leader)
            sys.stdout.flush()

    sbs.run_rounds("brimlo-table", args.rounds, one_round, load=False)


if __name__ == "__main__":
    main()
