"""The real brimlo with the real server on a machine without a display: the
terminal is its panel. Skips (exit 77) while either program is not built or
brimlo was built without the terminal item."""

import glob
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyharness import PtyProcess, run_cases_side_by_side  # noqa: E402

BRIMLO = MACMON = None
LABEL = rb"CPU \d+%"
# A figure this machine cannot measure reads as a dash.
SAMPLE_LINES = [
    rb"CPU  \d+\.\d%\r\n",
    "GPU  (\\d+\\.\\d|\u2014)%\r\n".encode(),
    "CPU (-?\\d+|\u2014)\u00b0  GPU (-?\\d+|\u2014)\u00b0\r\n".encode(),
    rb"RAM  \d+\.\d / \d+ GB\r\n",
    "Power  (\\d+|\u2014) W\r\n".encode(),
]
PORT = 19191


def servers_of(pid):
    """Our server processes started by `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid and os.path.realpath(f"/proc/{entry}/exe") == MACMON:
                found.append(int(entry))
        except OSError:
            pass
    return found


def gone(pid, timeout=10.0):
    """The process ended (a zombie left to an init that does not reap counts as ended)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except OSError:
            return True
        time.sleep(0.05)
    return False


def port_free_within(timeout):
    """The server's port can be listened on again, within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        with socket.socket() as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("127.0.0.1", PORT))
                return True
            except OSError:
                if time.monotonic() >= deadline:
                    return False
        time.sleep(0.1)


class WithoutADisplay(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=self.home.name, XDG_CONFIG_HOME=self.home.name + "/.config",
                   XDG_RUNTIME_DIR=self.home.name)
        self.env = env

    def start(self, stdout_pipe=False):
        # A server of an earlier test may still be ending on the port; this Brimlo's own
        # server could not listen then, and the figures would come from the old one.
        self.assertTrue(port_free_within(15.0), "port %d still taken before the start" % PORT)
        p = PtyProcess([BRIMLO], self.env, stdout_pipe=stdout_pipe)
        self.addCleanup(p.close)
        self.assertIsNotNone(p.read_until(LABEL, timeout=30), p.output)
        self.servers = servers_of(p.proc.pid)
        self.assertEqual(len(self.servers), 1, "brimlo runs its server")
        return p

    def assert_ended_cleanly(self, p):
        self.assertEqual(p.wait(30), 0, p.output[-2000:])
        for server in self.servers:
            self.assertTrue(gone(server), "no server process remains")

    def test_live_line_menu_and_quit(self):
        p = self.start()
        mark = len(p.output)
        p.send(b"m")
        menu = p.read_until(rb"\r\x1b\[K(.*?)q quit\x1b\[22m\r\n", since=mark)
        self.assertIsNotNone(menu, p.output[mark:])
        for line in SAMPLE_LINES:
            self.assertRegex(menu.group(1), line)
        # Only what can be used here: the figures and the keys, no commands to choose.
        for command in (b"Open Brimlo", "Settings\u2026".encode(), b"Quit Brimlo"):
            self.assertNotIn(command, menu.group(1))
        self.assertIn(b"\x1b[2mm menu  d dashboard  q quit", menu.group(1) + menu.group(0))
        # The live line goes on below the menu.
        self.assertIsNotNone(p.read_until(rb"q quit\x1b\[22m\r\n" + LABEL, since=mark))
        p.send(b"q")
        self.assert_ended_cleanly(p)
        self.assertEqual(p.modes(), p.modes_before)

    def test_sigterm_on_a_terminal(self):
        p = self.start()
        p.signal(signal.SIGTERM)
        self.assert_ended_cleanly(p)
        self.assertEqual(p.modes(), p.modes_before, "terminal modes restored")

    def test_a_killed_brimlo_takes_its_server_along(self):
        # A crash or SIGKILL runs no shutdown; the server must not stay behind on the port.
        p = self.start()
        os.kill(p.proc.pid, signal.SIGKILL)
        p.wait(10)
        for server in self.servers:
            self.assertTrue(gone(server, 5.0), "the server ended with the app")
        # The port is free again for the next Brimlo.
        with socket.socket() as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("127.0.0.1", PORT))

    def hold_port(self, close_at_once=False):
        """Another program holds the port and answers a byte every 200 ms, forever; or
        closes each connection at once, so every poll fails without delay."""
        listener = socket.socket()
        self.addCleanup(listener.close)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        # The previous test's connections to the port may take a moment to go.
        deadline = time.monotonic() + 10
        while True:
            try:
                listener.bind(("127.0.0.1", PORT))
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        listener.listen(16)
        stop = threading.Event()
        self.addCleanup(stop.set)

        def trickle(conn):
            with conn:
                while not close_at_once and not stop.wait(0.2):
                    try:
                        conn.send(b"x")
                    except OSError:
                        return

        def accept():
            listener.settimeout(0.2)
            while not stop.is_set():
                try:
                    conn, _ = listener.accept()
                except OSError:
                    continue
                threading.Thread(target=trickle, args=(conn,), daemon=True).start()

        threading.Thread(target=accept, daemon=True).start()

    def test_a_trickling_server_neither_hangs_quitting_nor_goes_unexplained(self):
        self.hold_port()
        p = PtyProcess([BRIMLO], self.env)
        self.addCleanup(p.close)
        # Our server cannot listen, and says so once on the terminal.
        reason = rb"brimlo-server: cannot listen on 127\.0\.0\.1 port 19191: Address already in use\r\n"
        self.assertIsNotNone(p.read_until(reason, timeout=30), p.output)
        p.read_for(5)  # polls pile onto the trickle; the server is relaunched twice more
        self.assertEqual(len(re.findall(reason, p.output)), 1, p.output)
        self.assertIsNotNone(p.read_until(rb"Brimlo", timeout=5), p.output)
        started = time.monotonic()
        p.signal(signal.SIGTERM)
        self.assertEqual(p.wait(15), 0, p.output[-2000:])
        self.assertLess(time.monotonic() - started, 8.0, "quitting is bounded")

    def alert_after_a_second_without_figures(self):
        folder = os.path.join(self.home.name, ".config", "brimlo")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "brimlo.conf"), "w") as f:
            f.write('[General]\nbrimlo.alertSettings="@ByteArray({\\"rules\\":{\\"figuresUnavailable\\":'
                    '{\\"on\\":true,\\"duration\\":1}}})"\n')
        self.hold_port(close_at_once=True)

    def test_an_alert_goes_above_the_status_line_with_the_bell(self):
        self.alert_after_a_second_without_figures()
        p = PtyProcess([BRIMLO], self.env)
        self.addCleanup(p.close)
        alert = rb"\r\x1b\[KBrimlo alert: Figures unavailable: No figures from the metrics server for \d+ s " \
                rb"\(alert after 1 s\)\r\n\x07\rBrimlo"
        self.assertIsNotNone(p.read_until(alert, timeout=30), p.output)
        p.read_for(2)
        self.assertEqual(len(re.findall(rb"Brimlo alert", p.output)), 1, "told once")
        p.signal(signal.SIGTERM)
        self.assertEqual(p.wait(15), 0, p.output[-2000:])

    def test_an_alert_in_a_pipe_goes_to_standard_error_only(self):
        self.alert_after_a_second_without_figures()
        p = PtyProcess([BRIMLO], self.env, stdout_pipe=True)
        self.addCleanup(p.close)
        errors = b""
        deadline = time.monotonic() + 30
        while b"Brimlo alert" not in errors and time.monotonic() < deadline:
            p.read_for(0.2)
            ready, _, _ = select.select([p.master], [], [], 0)
            if ready:
                errors += os.read(p.master, 65536)
        self.assertRegex(errors, rb"Brimlo alert: Figures unavailable: No figures from the metrics server for \d+ s "
                                 rb"\(alert after 1 s\)\r?\r\n")
        self.assertNotIn(b"\x07", errors)
        p.signal(signal.SIGTERM)
        self.assertEqual(p.wait(15), 0, p.output[-2000:])
        self.assertNotIn(b"alert", p.output)

    def test_a_normal_start_prints_nothing_of_qt(self):
        # After `su` or over some SSH set-ups there is no XDG_RUNTIME_DIR.
        env = {k: v for k, v in self.env.items() if k != "XDG_RUNTIME_DIR"}
        proc = subprocess.Popen([BRIMLO], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            first = proc.stdout.readline()
            self.assertRegex(first, rb"^(Brimlo|CPU \d+%)\n$")
            # Running past its start-up: the first sample's label is out.
            if first == b"Brimlo\n":
                self.assertRegex(proc.stdout.readline(), rb"^CPU \d+%\n$")
        finally:
            proc.terminate()
            _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, b"", "nothing but Brimlo's own output")

    def test_piped_into_a_panel(self):
        p = self.start(stdout_pipe=True)
        # "Brimlo" until the first sample, then the label: a change whatever the machine's
        # load (a saturated machine reads "CPU 100%" throughout and changes no further).
        self.assertIsNotNone(p.read_until(LABEL + rb"[^\n]*\n", timeout=30),
                             p.output[-2000:])
        p.read_for(3)
        p.signal(signal.SIGTERM)
        self.assert_ended_cleanly(p)
        self.assertNotIn(b"\x1b", p.output)
        self.assertNotIn(b"\r", p.output)
        lines = p.output.splitlines()
        self.assertTrue(all(a != b for a, b in zip(lines, lines[1:])), "one line per change")

    def test_a_pipe_gets_waybar_json_with_the_alert_class(self):
        self.alert_after_a_second_without_figures()
        p = PtyProcess([BRIMLO, "--json"], self.env, stdout_pipe=True)
        self.addCleanup(p.close)
        self.assertIsNotNone(p.read_until(rb'"class":"alert"[^\n]*\n', timeout=30), p.output[-2000:])
        p.signal(signal.SIGTERM)
        self.assertEqual(p.wait(15), 0, p.output[-2000:])
        lines = [json.loads(line) for line in p.output.splitlines()]
        for line in lines:
            self.assertIsInstance(line["text"], str)
            self.assertIsInstance(line["tooltip"], str)
        # Without figures the tooltip says why.
        alerting = [line for line in lines if line.get("class") == "alert"]
        self.assertRegex(alerting[0]["tooltip"], r"port 19191")
        self.assertNotIn("class", lines[0], "no alert before the rule fired")

    def wayland_socket(self, name):
        """A socket where a compositor's would be, for Brimlo's own check to find."""
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(os.path.join(self.home.name, name))
        listener.listen(16)

    def test_without_a_usable_platform_plugin_the_terminal_is_the_panel(self):
        # A Wayland session without XWayland: Qt's Wayland plugin missing (no qt6-wayland)
        # or failing makes a clear word and the status line, not Qt's abort.
        # Where Qt's Wayland plugin is installed it would talk to the socket and find no
        # compositor there, which Qt ends with exit(1) of its own: that case needs the
        # plugin missing, as in the reported session.
        plugin = glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so")
        cases = [
            ("wayland chosen, its display gone", dict(QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="wayland-9")),
        ]
        if not plugin:
            self.wayland_socket("wayland-7")
            cases.append(("a Wayland display only, no Wayland plugin", dict(WAYLAND_DISPLAY="wayland-7")))
        for name, extra in cases:
            with self.subTest(name):
                p = PtyProcess([BRIMLO], dict(self.env, **extra))
                self.addCleanup(p.close)
                why = rb"could not reach the display" if plugin else rb"plugin is not installed \(on Debian: qt6-wayland\)"
                said = rb'Brimlo cannot open windows: Qt\'s "wayland" platform ' + why + \
                       rb'\. The terminal is the panel instead\.\r\n'
                self.assertIsNotNone(p.read_until(said, timeout=30), p.output[-2000:])
                self.assertIsNotNone(p.read_until(rb"\r" + LABEL, timeout=30), p.output[-2000:])
                p.send(b"q")
                self.assertEqual(p.wait(15), 0, p.output[-2000:])
                self.assertEqual(p.modes(), p.modes_before)


def missing():
    for path in (BRIMLO, MACMON):
        if not os.access(path, os.X_OK):
            return f"{path} is not built"
    with open(BRIMLO, "rb") as f:
        if b"TerminalStatusItem" not in f.read():
            return "brimlo was built without the terminal status item"
    return None


if __name__ == "__main__":
    BRIMLO = os.path.realpath(sys.argv.pop(1))
    MACMON = os.path.realpath(sys.argv.pop(1))
    reason = missing()
    if reason:
        print(f"SKIP: {reason}")
        sys.exit(77)
    # Each case on a loopback and a session bus of its own, where a namespace can be
    # made: the port and the bus name are then no case's but its own. Elsewhere one
    # after the other, on the machine's port.
    alone = ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec dbus-run-session -- "$@"', "sh"]
    try:
        can_be_alone = subprocess.run(alone + ["true"], capture_output=True).returncode == 0
    except OSError:
        can_be_alone = False
    if len(sys.argv) == 1 and can_be_alone:
        sys.exit(run_cases_side_by_side([sys.executable, os.path.abspath(__file__), BRIMLO, MACMON], wrap=alone))
    unittest.main(verbosity=2)
