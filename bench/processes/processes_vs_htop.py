#!/usr/bin/env python3
"""What a /processes sample costs the server with many idle processes, beside htop and btop.

    bench/processes/processes_vs_htop.py --build build/dev [--seconds 60] [--counts 500 5000]
                                         [--query limit=15] [--rounds 1]   (root: cgroups)

For each count, that many idle `sleep` processes are started in a process group of their
own (killed afterwards), then these run side by side, each in a cgroup of its own so
every thread and child counts:
  brimlo-processes  the server, asked GET /processes?QUERY once a second
  brimlo-json       a second server, asked GET /json once a second: what the panel pays
  htop              Debian's htop, its defaults, -d 10 (1 s), on a pseudo-terminal
  btop              Debian's btop, its defaults, update_ms 1000, on a pseudo-terminal
Prints CPU (% of one core, from the cgroup's own counter), the server's CPU per request
and resident memory. The client that asks runs outside the cgroups."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "panel", "terminal"))
import side_by_side as sbs  # noqa: E402
from ptyharness import PtyProcess  # noqa: E402


def process_count():
    return sum(1 for name in os.listdir("/proc") if name.isdigit())


def start_sleepers(count):
    """count idle processes in a new session and process group; returns its leader."""
    script = f'i=0; while [ $i -lt {count} ]; do sleep 100000 & i=$((i+1)); done; wait'
    before = process_count()
    leader = subprocess.Popen(["sh", "-c", script], start_new_session=True,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 120
    while process_count() < before + count and time.monotonic() < deadline:
        time.sleep(0.2)
    return leader


def stop_sleepers(leader):
    try:
        os.killpg(leader.pid, signal.SIGKILL)
    except OSError:
        pass
    leader.wait()


def drain(p, stop):
    def run():
        while not stop.is_set():
            p.read_for(0.5)
            p.output = b""
    threading.Thread(target=run, daemon=True).start()


def start_peers(tmp, groups, tty, tag):
    """htop at its default and btop at 1 s, each on a pty of 120x40 in its own group
    and with a home of its own."""
    home = os.path.join(tmp, f"htop-{tag}")
    os.makedirs(home)
    htop = PtyProcess(sbs.in_group(groups["htop"], ["htop", "-d", "10"]),
                      dict(tty, HOME=home, XDG_CONFIG_HOME=home + "/.config"), columns=120, rows=40)
    home = os.path.join(tmp, f"btop-{tag}")
    os.makedirs(os.path.join(home, ".config", "btop"))
    with open(os.path.join(home, ".config", "btop", "btop.conf"), "w") as f:
        f.write("update_ms = 1000\n")
    btop = PtyProcess(sbs.in_group(groups["btop"], ["btop"]),
                      dict(tty, HOME=home, XDG_CONFIG_HOME=home + "/.config"), columns=120, rows=40)
    return htop, btop


def poller(port, path, counter, stop):
    """GET path once a second, on the second, as the app's poll does."""
    def run():
        t = time.monotonic()
        while not stop.is_set():
            if sbs.get(port, path):
                counter[path] = counter.get(path, 0) + 1
            t += 1.0
            stop.wait(max(0.0, t - time.monotonic()))
    threading.Thread(target=run, daemon=True).start()


def run_round(args, groups, tmp, count, rnd):
    server = os.path.abspath(os.path.join(args.build, "Brimlo.app/Contents/MacOS/macmon"))
    names = ("brimlo-processes", "brimlo-json", "htop", "btop")
    g = {n: groups.make(f"{n}-{count}-{rnd}") for n in names}
    procs = []
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR")}
    ports = {n: sbs.free_port() for n in ("brimlo-processes", "brimlo-json")}
    for n, port in ports.items():
        sbs.start_process(procs, sbs.in_group(g[n], [server, "serve", "--port", str(port), "-i", "1000"]), env)

    tty = dict(env, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    htop, btop = start_peers(tmp, g, tty, f"{count}-{rnd}")

    stop = threading.Event()
    for p in (htop, btop):
        drain(p, stop)
    time.sleep(1)  # the servers are listening
    served = {}
    poller(ports["brimlo-processes"], "/processes?" + args.query, served, stop)
    poller(ports["brimlo-json"], "/json", served, stop)
    time.sleep(args.warmup)
    before = {n: groups.cpu_ns(p) for n, p in g.items()}
    served_before = dict(served)
    t0 = time.monotonic()
    time.sleep(args.seconds)
    elapsed = time.monotonic() - t0
    after = {n: groups.cpu_ns(p) for n, p in g.items()}
    served_now = dict(served)
    result = {"elapsed": elapsed, "processes": process_count(), "cpu": {}, "per_request": {}, "rss": {}}
    for n, p in g.items():
        result["cpu"][n] = (after[n] - before[n]) / 1e9 / elapsed * 100
        result["rss"][n] = max((sbs.rss_mb(pid) for pid in groups.pids(p) if sbs.comm(pid) != "sh"), default=0)
    for n, path in (("brimlo-processes", "/processes?" + args.query), ("brimlo-json", "/json")):
        requests = served_now.get(path, 0) - served_before.get(path, 0)
        result["per_request"][n] = (after[n] - before[n]) / 1e3 / requests if requests else 0
    stop.set()
    for p in (htop, btop):
        p.send(b"q")
    for p in (htop, btop):
        p.wait(10)
        p.close()
    sbs.stop_processes(procs)
    return result


def report(r, count, args):
    c = r["cpu"]
    print(f"{count} idle processes ({r['processes']} in all), window {r['elapsed']:.0f} s, /processes?{args.query}")
    for n in c:
        per = f"   {r['per_request'][n]:7.0f} µs a request" if n in r["per_request"] else ""
        print(f"  {n:17} CPU {c[n]:7.3f} % of one core   RSS {r['rss'][n]:6.1f} MB{per}")
    for other in ("htop", "btop"):
        print(f"  brimlo-processes / {other}: {c['brimlo-processes'] / (c[other] or 1e-9):.3f}x")


def main():
    ap = argparse.ArgumentParser()
    sbs.round_arguments(ap)
    ap.set_defaults(seconds=60, warmup=5)
    ap.add_argument("--counts", type=int, nargs="+", default=[500, 5000])
    ap.add_argument("--query", default="limit=15")
    args = ap.parse_args()
    for program in ("htop", "btop"):
        if not shutil.which(program):
            raise SystemExit(f"{program} is not installed (apt-get install {program})")

    def one_round(groups, tmp, rnd):
        for count in args.counts:
            leader = start_sleepers(count)
            try:
                report(run_round(args, groups, tmp, count, rnd), count, args)
            finally:
                stop_sleepers(leader)
            sys.stdout.flush()

    sbs.run_rounds("brimlo-processes", args.rounds, one_round, load=False)


if __name__ == "__main__":
    main()
