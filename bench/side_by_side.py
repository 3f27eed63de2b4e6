#!/usr/bin/env python3
"""Brimlo beside the programs people would otherwise leave running, in one run.

    bench/side_by_side.py --build build/dev [--seconds 120] [--rounds 1]

Each program runs in a cgroup of its own, so every thread and child counts:
  brimlo-pipe   Brimlo in terminal pipe mode (label to a pipe), with its server
  brimlo-panel  Brimlo as a StatusNotifierItem on a private session bus, with its server
  sni-host      the stand-in panel (watcher + host) the panel item talks to
  conky         conky-cli at 1 s: CPU, memory, swap, network, battery to the console
  macmon        the server alone, one GET /json per second
  floor         the least a sample server can do (bench/server/WakeFloor.cpp: answer on
                loopback having read /proc/stat and /proc/meminfo), one GET per second
  node-exporter with the cpu, meminfo, netdev, hwmon, powersupplyclass and thermal_zone
                collectors, one GET /metrics per second
The Brimlo instances get a network namespace each (their own loopback), so port
19191 does not clash with anything else on the machine. They start as at login
(--autostart): in the panel, no dashboard open. Prints CPU (% of one core,
from the cgroup's own counter), resident memory and the ratios. CPU time, not wall
time, is what counts here: the machine may be busy with other work.

A small CPU load of the bench's own (0 to 360 ms of one core each second, the same
pattern in every round; --idle leaves it out) moves the machine's CPU figure every
second, so the panel's label changes about as often in every run, as it does on a
desktop in use. On an idle machine it barely changes and the round measures less."""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LABEL_SETTINGS = {"showCPU": True, "showGPU": False, "showCPUTemp": False, "showGPUTemp": False,
                  "showRAM": True, "showPower": False, "showBattery": True, "showNetDown": True,
                  "showNetUp": True, "separator": " "}
COLLECTORS = ["cpu", "meminfo", "netdev", "hwmon", "powersupplyclass", "thermal_zone"]
# Seconds from the last start to the window. Brimlo lets go of the pages only its start-up
# read 8 s after launch (once: about 9 ms of CPU with the pages polling faults back over the
# next seconds); a window that starts before that is over measures start-up, at random.
STARTUP_S = 15


class Cgroups:
    """cgroup v1 cpuacct where writable, else cgroup v2 (cpu.stat)."""

    def __init__(self, tag):
        v1 = "/sys/fs/cgroup/cpuacct"
        v2 = next((p for p in ("/sys/fs/cgroup/unified", "/sys/fs/cgroup")
                   if os.path.exists(os.path.join(p, "cgroup.controllers"))), None)
        if os.path.exists(os.path.join(v1, "cpuacct.usage")):
            self.root, self.v2 = os.path.join(v1, tag), False
        elif v2:
            self.root, self.v2 = os.path.join(v2, tag), True
        else:
            raise SystemExit("no cgroup hierarchy with CPU accounting found")
        os.makedirs(self.root, exist_ok=True)
        self.groups = []

    def make(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        self.groups.append(path)
        return path

    def cpu_ns(self, path):
        if not self.v2:
            with open(os.path.join(path, "cpuacct.usage")) as f:
                return int(f.read())
        with open(os.path.join(path, "cpu.stat")) as f:
            for line in f:
                if line.startswith("usage_usec"):
                    return int(line.split()[1]) * 1000
        return 0

    @staticmethod
    def pids(path):
        try:
            with open(os.path.join(path, "cgroup.procs")) as f:
                return [int(p) for p in f.read().split()]
        except OSError:
            return []

    def remove(self):
        for path in reversed(self.groups):
            for pid in self.pids(path):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        time.sleep(0.3)
        for path in list(reversed(self.groups)) + [self.root]:
            try:
                os.rmdir(path)
            except OSError:
                pass


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def proc_cpu_ns(pid):
    """CPU of a live process's threads (schedstat, exact)."""
    total = 0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
    except OSError:
        pass
    return total


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n".encode())
        data = b""
        while True:
            b = s.recv(65536)
            if not b:
                break
            data += b
    return data.split(b" ", 2)[1] == b"200" if data else False


def drain(pipe):
    def run():
        while pipe.read(4096):
            pass
    threading.Thread(target=run, daemon=True).start()


def start_process(procs, argv, env, stdout=subprocess.DEVNULL):
    """argv in a session of its own (so its whole group can be stopped), added to procs."""
    p = subprocess.Popen(argv, env=env, stdout=stdout, stderr=subprocess.DEVNULL,
                         stdin=subprocess.DEVNULL, start_new_session=True)
    procs.append(p)
    return p


def stop_processes(procs):
    """SIGTERM to every group, last started first; SIGKILL to any still there after 10 s."""
    for p in reversed(procs):
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except OSError:
            pass
    for p in procs:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass
            p.wait()


def private_bus(procs, directory, env):
    """A session bus of its own with its socket in directory; returns its address."""
    socket_path = os.path.join(directory, "bus")
    address = f"unix:path={socket_path}"
    start_process(procs, ["dbus-daemon", "--session", "--nofork", f"--address={address}"], env)
    for _ in range(100):
        if os.path.exists(socket_path):
            break
        time.sleep(0.05)
    return address


def in_group(group, argv, netns=False):
    """argv started inside the cgroup (and, for Brimlo, in a fresh network namespace with
    its loopback up)."""
    inner = f'echo $$ > "{group}/cgroup.procs" && exec "$@"'
    if netns:
        return ["unshare", "-n", "sh", "-c", "ip link set lo up && " + inner, "sh"] + argv
    return ["sh", "-c", inner, "sh"] + argv


def brimlo_home(tmp, name):
    home = os.path.join(tmp, name)
    conf = os.path.join(home, ".config", "brimlo")
    os.makedirs(conf)
    settings = json.dumps(LABEL_SETTINGS, separators=(",", ":")).replace('"', '\\"')
    # Without a session bus Brimlo keeps to one instance per user by a lock in the
    # runtime folder: each copy gets a folder of its own, so none hands its launch over.
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    with open(os.path.join(conf, "brimlo.conf"), "w") as f:
        f.write("[General]\n")
        f.write(f"brimlo.menuBarSettings=\"@ByteArray({settings})\"\n")
        f.write("brimlo.onboardingDone=true\n")
        f.write("brimlo.intervalMs=1000\n")
    return home


def conky_config(tmp):
    iface = "lo"
    with open("/proc/net/dev") as f:
        for line in f.readlines()[2:]:
            name = line.split(":")[0].strip()
            if name != "lo":
                iface = name
                break
    path = os.path.join(tmp, "conky.conf")
    with open(path, "w") as f:
        f.write("conky.config = { out_to_console = true, out_to_x = false, background = false,\n"
                "  update_interval = 1, total_run_times = 0, use_spacer = 'none' }\n")
        f.write("conky.text = [[CPU ${cpu}% RAM ${mem} SWAP ${swap} "
                f"BAT ${{battery_percent}}% D ${{downspeed {iface}}} U ${{upspeed {iface}}}]]\n")
    return path


def run_round(args, groups, tmp, rnd):
    # Started with --autostart, as at login: in the panel, no dashboard open (an open
    # window is a dearer, separate measurement).
    app = os.path.abspath(os.path.join(args.build, "Brimlo.app/Contents/MacOS/brimlo"))
    macmon = os.path.abspath(os.path.join(args.build, "Brimlo.app/Contents/MacOS/macmon"))
    host = os.path.abspath(os.path.join(args.build, "bench/menubar/sni_host"))
    floor = os.path.abspath(os.path.join(args.build, "bench/server/wake_floor"))
    base_env = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM")}
    g = {n: groups.make(f"{n}-{rnd}") for n in
         ("brimlo-pipe", "brimlo-panel", "sni-host", "conky", "macmon", "floor", "node-exporter")}
    procs = []

    def start(argv, env=None, stdout=subprocess.DEVNULL):
        return start_process(procs, argv, env or base_env, stdout)

    # Brimlo in pipe mode: no display, no bus, the label goes to a pipe.
    env = dict(base_env, HOME=brimlo_home(tmp, f"pipe-{rnd}"))
    env["XDG_CONFIG_HOME"] = env["HOME"] + "/.config"
    env["XDG_RUNTIME_DIR"] = env["HOME"] + "/run"
    drain(start(in_group(g["brimlo-pipe"], [app, "--autostart"], netns=True), env, subprocess.PIPE).stdout)

    # Brimlo in the panel: a private session bus, the stand-in panel, the item.
    bus_dir = os.path.join(tmp, f"bus-{rnd}")
    os.makedirs(bus_dir)
    bus_addr = private_bus(procs, bus_dir, base_env)
    env = dict(base_env, DBUS_SESSION_BUS_ADDRESS=bus_addr)
    sni_host = start(in_group(g["sni-host"], [host]), env, subprocess.PIPE)
    sni_host.stdout.readline()
    env = dict(env, HOME=brimlo_home(tmp, f"panel-{rnd}"), QT_QPA_PLATFORM="offscreen")
    env["XDG_CONFIG_HOME"] = env["HOME"] + "/.config"
    start(in_group(g["brimlo-panel"], [app, "--autostart"], netns=True), env)

    drain(start(in_group(g["conky"], ["conky", "-c", conky_config(tmp)]), stdout=subprocess.PIPE).stdout)

    server = start(in_group(g["macmon"], [macmon, "serve", "--port", "0", "-i", "1000"]),
                   stdout=subprocess.PIPE)
    server_port = int(server.stdout.readline().decode().rsplit(":", 1)[1])
    floor_server = start(in_group(g["floor"], [floor, "0"]), stdout=subprocess.PIPE)
    floor_port = int(floor_server.stdout.readline().decode().rsplit(":", 1)[1])
    exporter_port = free_port()
    start(in_group(g["node-exporter"], [args.exporter, f"--web.listen-address=127.0.0.1:{exporter_port}",
                                        "--collector.disable-defaults"]
                   + [f"--collector.{c}" for c in COLLECTORS]))

    # One GET a second to each server, from outside their groups.
    served = {"macmon": 0, "floor": 0, "node-exporter": 0}
    stop = threading.Event()
    counting = threading.Event()

    def client():
        next_at = time.monotonic()
        while not stop.is_set():
            for name, port, path in (("macmon", server_port, "/json"), ("floor", floor_port, "/json"),
                                     ("node-exporter", exporter_port, "/metrics")):
                try:
                    if get(port, path) and counting.is_set():
                        served[name] += 1
                except OSError:
                    pass
            next_at += 1.0
            stop.wait(max(0.0, next_at - time.monotonic()))

    threading.Thread(target=client, daemon=True).start()
    time.sleep(args.warmup)
    before = {n: groups.cpu_ns(p) for n, p in g.items()}
    t0 = time.monotonic()
    counting.set()
    time.sleep(args.seconds)
    counting.clear()
    elapsed = time.monotonic() - t0
    after = {n: groups.cpu_ns(p) for n, p in g.items()}

    result = {"elapsed": elapsed, "served": dict(served), "cpu": {}, "rss": {}}
    for n, p in g.items():
        result["cpu"][n] = (after[n] - before[n]) / 1e9 / elapsed * 100
        result["rss"][n] = {f"{comm(pid)}": rss_mb(pid) for pid in groups.pids(p) if comm(pid) != "sh"}
    stop.set()
    sni_host_pid = [pid for pid in groups.pids(g["sni-host"])]
    for pid in sni_host_pid:
        os.kill(pid, signal.SIGTERM)
    try:
        result["host"] = sni_host.stdout.readline().decode().strip()
    except OSError:
        result["host"] = ""
    stop_processes(procs)
    return result


def round_arguments(ap):
    """The options every side-by-side script takes."""
    ap.add_argument("--build", default="build/dev")
    ap.add_argument("--seconds", type=float, default=120)
    ap.add_argument("--warmup", type=float, default=STARTUP_S)
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--idle", action="store_true", help="leave out the bench's own CPU load")


def run_rounds(tag, rounds, one_round, load=True):
    """one_round(groups, tmp, rnd) `rounds` times, with cgroups and a temporary folder
    that are removed afterwards whatever happens; with load, beside the bench's own load."""
    groups = Cgroups(f"{tag}-{os.getpid()}")
    tmp = tempfile.mkdtemp(prefix=tag + "-")
    loader = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "cpu_load.py")]) \
        if load else None
    try:
        for rnd in range(rounds):
            print(f"round {rnd + 1}")
            one_round(groups, tmp, rnd)
            sys.stdout.flush()
    finally:
        if loader:
            loader.kill()
            loader.wait()
        groups.remove()
        shutil.rmtree(tmp, ignore_errors=True)


def report(r):
    c, rss = r["cpu"], r["rss"]
    print(f"window {r['elapsed']:.0f} s")
    for n in c:
        mem = ", ".join(f"{k} {v:.1f} MB" for k, v in rss[n].items()) or "-"
        print(f"  {n:14} CPU {c[n]:7.3f} % of one core   RSS {mem}")
    conky = c["conky"] or 1e-9
    print(f"  brimlo pipe  / conky: {c['brimlo-pipe'] / conky:.2f}x")
    print(f"  brimlo panel / conky: {c['brimlo-panel'] / conky:.2f}x"
          f"   (with the stand-in panel: {(c['brimlo-panel'] + c['sni-host']) / conky:.2f}x)")
    ms, fs, ns = r["served"]["macmon"], r["served"]["floor"], r["served"]["node-exporter"]
    if ms and fs and ns:
        per_m = c["macmon"] / 100 * r["elapsed"] / ms * 1e6
        per_f = c["floor"] / 100 * r["elapsed"] / fs * 1e6
        per_n = c["node-exporter"] / 100 * r["elapsed"] / ns * 1e6
        print(f"  per served sample: macmon {per_m:.0f} us ({ms} served), node-exporter {per_n:.0f} us"
              f" ({ns} served): node-exporter / macmon = {per_n / per_m:.1f}x")
        print(f"  per served sample: floor {per_f:.0f} us ({fs} served): macmon / floor = {per_m / per_f:.2f}x")
    if r.get("host"):
        print(f"  {r['host']}")


def main():
    ap = argparse.ArgumentParser()
    round_arguments(ap)
    ap.add_argument("--exporter", default=shutil.which("prometheus-node-exporter") or "prometheus-node-exporter")
    args = ap.parse_args()
    run_rounds("brimlo-side-by-side", args.rounds, lambda groups, tmp, rnd: report(run_round(args, groups, tmp, rnd)),
               load=not args.idle)


if __name__ == "__main__":
    main()
