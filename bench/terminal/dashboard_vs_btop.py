#!/usr/bin/env python3
"""Brimlo's terminal dashboard beside btop, in one run.

    bench/terminal/dashboard_vs_btop.py --build build/dev [--seconds 120] [--rounds 1]
                                        [--columns 120] [--rows 40]

Each runs full-screen on a pseudo-terminal of its own, of the same size, whose output
is read and thrown away (as a terminal emulator would, minus the drawing), each in a
cgroup of its own so every thread and child counts:
  brimlo-dashboard  brimlo --dashboard with its server (a network namespace of its own,
                    so port 19191 clashes with nothing), refresh 1 s
  btop              Debian's btop with its default boxes, update_ms 1000 (this btop has
                    no --update option; the same setting comes from its config file)
Prints CPU (% of one core, from the cgroup's own counter), resident memory and the bytes
each wrote to its terminal. CPU time, not wall time, is what counts: the machine may be
busy with other work, but say so beside the figures."""

import argparse
import os
import shutil
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "terminal"))
import side_by_side as sbs  # noqa: E402
from ptyharness import PtyProcess  # noqa: E402


def drain(p, counter, name, stop):
    def run():
        while not stop.is_set():
            before = len(p.output)
            p.read_for(0.5)
            counter[name] += len(p.output) - before
            p.output = b""  # thrown away
    threading.Thread(target=run, daemon=True).start()


def run_round(args, groups, tmp, rnd):
    app = os.path.abspath(os.path.join(args.build, "Brimlo.app/Contents/MacOS/brimlo"))
    g = {n: groups.make(f"{n}-{rnd}") for n in ("brimlo-dashboard", "btop")}
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "NO_COLOR")}
    base.update(TERM="xterm-256color", COLORTERM="truecolor", LANG="C.UTF-8", LC_ALL="C.UTF-8")

    env = dict(base, HOME=sbs.brimlo_home(tmp, f"dash-{rnd}"))
    env["XDG_CONFIG_HOME"] = env["HOME"] + "/.config"
    env["XDG_RUNTIME_DIR"] = env["HOME"]
    brimlo = PtyProcess(sbs.in_group(g["brimlo-dashboard"], [app, "--dashboard"], netns=True), env,
                        columns=args.columns, rows=args.rows)

    home = os.path.join(tmp, f"btop-{rnd}")
    os.makedirs(os.path.join(home, ".config", "btop"))
    with open(os.path.join(home, ".config", "btop", "btop.conf"), "w") as f:
        f.write("update_ms = 1000\n")
    env = dict(base, HOME=home, XDG_CONFIG_HOME=home + "/.config")
    btop = PtyProcess(sbs.in_group(g["btop"], ["btop"]), env, columns=args.columns, rows=args.rows)

    written = {"brimlo-dashboard": 0, "btop": 0}
    stop = threading.Event()
    drain(brimlo, written, "brimlo-dashboard", stop)
    drain(btop, written, "btop", stop)
    time.sleep(args.warmup)
    before = {n: groups.cpu_ns(p) for n, p in g.items()}
    bytes_before = dict(written)
    t0 = time.monotonic()
    time.sleep(args.seconds)
    elapsed = time.monotonic() - t0
    after = {n: groups.cpu_ns(p) for n, p in g.items()}
    result = {"elapsed": elapsed, "cpu": {}, "rss": {}, "bytes": {}}
    for n, p in g.items():
        result["cpu"][n] = (after[n] - before[n]) / 1e9 / elapsed * 100
        result["rss"][n] = {sbs.comm(pid): sbs.rss_mb(pid) for pid in groups.pids(p) if sbs.comm(pid) != "sh"}
        result["bytes"][n] = (written[n] - bytes_before[n]) / elapsed
    stop.set()
    for p in (brimlo, btop):
        p.send(b"q")
    for p in (brimlo, btop):
        p.wait(10)
        p.close()
    return result


def report(r, args):
    c = r["cpu"]
    print(f"window {r['elapsed']:.0f} s, terminals {args.columns}x{args.rows}")
    for n in c:
        mem = ", ".join(f"{k} {v:.1f} MB" for k, v in r["rss"][n].items()) or "-"
        print(f"  {n:17} CPU {c[n]:7.3f} % of one core   {r['bytes'][n]:8.0f} bytes/s to the terminal   RSS {mem}")
    print(f"  brimlo dashboard + server / btop: {c['brimlo-dashboard'] / (c['btop'] or 1e-9):.2f}x")


def main():
    ap = argparse.ArgumentParser()
    sbs.round_arguments(ap)
    ap.add_argument("--columns", type=int, default=120)
    ap.add_argument("--rows", type=int, default=40)
    args = ap.parse_args()
    if not shutil.which("btop"):
        raise SystemExit("btop is not installed (apt-get install btop)")
    sbs.run_rounds("brimlo-dashboard-btop", args.rounds,
                   lambda groups, tmp, rnd: report(run_round(args, groups, tmp, rnd), args), load=not args.idle)


if __name__ == "__main__":
    main()
