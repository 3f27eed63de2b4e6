"""Side-by-side measurement of macmon and node-exporter; see measure.sh."""
import os
import signal
import socket
import statistics
import subprocess
import sys
import time

macmon_path, exporter_path, seconds, floor_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_ns(pid):
    """CPU time of every thread of a process, from the scheduler's own nanosecond counters."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def cpu_ticks_ns(pid):
    """utime + stime from /proc/PID/stat (10 ms resolution, includes exited threads)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def get(port, path):
    """One HTTP/1.0 request on a fresh connection; returns (status, body bytes, seconds)."""
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n".encode())
        chunks = []
        while True:
            b = s.recv(65536)
            if not b:
                break
            chunks.append(b)
    elapsed = time.perf_counter() - start
    data = b"".join(chunks)
    head, _, body = data.partition(b"\r\n\r\n")
    return int(head.split()[1]) if head else 0, body, elapsed


def wait_ready(port, path):
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            if get(port, path)[0] == 200:
                return
        except OSError:
            pass
        time.sleep(0.05)
    raise SystemExit(f"nothing answers on port {port}{path}")


def start_macmon():
    p = subprocess.Popen([macmon_path, "serve", "--port", "0", "-i", "1000"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    return p, int(p.stdout.readline().rsplit(":", 1)[1])


# Two servers alike: one polled at /json as the app does, one scraped at /metrics as Prometheus does.
macmon, macmon_port = start_macmon()
scraped, scraped_port = start_macmon()
exporter_port = free_port()
collectors = ["cpu", "meminfo", "netdev", "diskstats", "hwmon", "powersupplyclass", "thermal_zone"]
exporter = subprocess.Popen([exporter_path, f"--web.listen-address=127.0.0.1:{exporter_port}",
                             "--collector.disable-defaults"] + [f"--collector.{c}" for c in collectors],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
floor = subprocess.Popen([floor_path, "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
floor_port = int(floor.stdout.readline().rsplit(":", 1)[1])
try:
    wait_ready(macmon_port, "/json")
    wait_ready(scraped_port, "/metrics")
    wait_ready(exporter_port, "/metrics")
    time.sleep(3)  # let both settle after start-up

    print(f"Window: {seconds} s, one request per second to each; macmon -i 1000; node-exporter collectors: "
          + ",".join(collectors))
    m0, e0, f0, s0 = cpu_ns(macmon.pid), cpu_ns(exporter.pid), cpu_ns(floor.pid), cpu_ns(scraped.pid)
    mt0, et0 = cpu_ticks_ns(macmon.pid), cpu_ticks_ns(exporter.pid)
    start = time.monotonic()
    for i in range(seconds):
        get(macmon_port, "/json")
        status, body, _ = get(scraped_port, "/metrics")
        assert status == 200 and body.startswith(b"# HELP "), status
        get(exporter_port, "/metrics")
        get(floor_port, "/json")
        time.sleep(max(0.0, start + i + 1 - time.monotonic()))
    m1, e1, f1, s1 = cpu_ns(macmon.pid), cpu_ns(exporter.pid), cpu_ns(floor.pid), cpu_ns(scraped.pid)
    mt1, et1 = cpu_ticks_ns(macmon.pid), cpu_ticks_ns(exporter.pid)

    # macmon samples when asked; each of its samples is served once here.
    per_sample = (m1 - m0) / seconds / 1000
    per_scrape = (e1 - e0) / seconds / 1000
    print(f"CPU per served sample   macmon        {per_sample:9.1f} us   (stat ticks: {(mt1 - mt0) / seconds / 1000:.0f} us)")
    print(f"CPU per scrape          node-exporter {per_scrape:9.1f} us   (stat ticks: {(et1 - et0) / seconds / 1000:.0f} us)")
    print(f"Ratio                   node-exporter / macmon = {per_scrape / per_sample:.1f}x   (target >= 20x)")
    per_metrics = (s1 - s0) / seconds / 1000
    print(f"CPU per /metrics scrape macmon        {per_metrics:9.1f} us   ({len(body)} bytes)")
    print(f"Ratio                   node-exporter scrape / macmon scrape = {per_scrape / per_metrics:.1f}x   (target >= 15x)")
    print(f"Ratio                   macmon /metrics / /json = {per_metrics / per_sample:.2f}x   (target <= 1.3x)")
    per_floor = (f1 - f0) / seconds / 1000
    print(f"Floor                   a bare loopback responder that reads /proc/stat and /proc/meminfo:"
          f" {per_floor:.1f} us per request")
    print(f"Ratio                   macmon / floor = {per_sample / per_floor:.2f}x   (target <= 1.25x)")

    latencies = []
    for _ in range(2000):
        status, body, elapsed = get(macmon_port, "/json")
        assert status == 200 and body.startswith(b"{"), status
        latencies.append(elapsed * 1e6)
    latencies.sort()
    q = lambda p: latencies[int(p * (len(latencies) - 1))]
    print(f"/json latency (2000 sequential requests, connect to close, Python client): "
          f"median {statistics.median(latencies):.0f} us, p90 {q(0.9):.0f} us, p99 {q(0.99):.0f} us   (target median < 200 us)")

    print(f"Resident memory         macmon {status_kb(macmon.pid, 'VmRSS') / 1024:.2f} MiB "
          f"(peak {status_kb(macmon.pid, 'VmHWM') / 1024:.2f} MiB)   node-exporter {status_kb(exporter.pid, 'VmRSS') / 1024:.1f} MiB"
          f"   (target < 5 MB)")

    t = time.perf_counter()
    macmon.send_signal(signal.SIGTERM)
    code = macmon.wait(timeout=5)
    print(f"SIGTERM to exit         {(time.perf_counter() - t) * 1000:.1f} ms, exit status {code}   (target < 100 ms)")
finally:
    for p in (macmon, scraped, exporter, floor):
        if p.poll() is None:
            p.kill()
            p.wait()
