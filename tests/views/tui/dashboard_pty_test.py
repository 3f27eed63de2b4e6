"""The real brimlo's terminal dashboard on a pseudo-terminal, its screen read back
through pyte. The engine's server is the stand-in serving the recorded sample, in a
bundle of the test's own; each run gets a network namespace of its own, so the
fixed server port is never shared. Skips (exit 77) where no namespace can be made."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pyte

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "panel", "terminal"))
from ptyharness import PtyProcess, run_cases_side_by_side  # noqa: E402

BRIMLO = FAKE_MACMON = FIXTURE = None

CAPTIONS = ["CPU", "E-CORES", "P-CORES", "CPU TEMP", "CPU POWER", "GPU", "GPU TEMP", "GPU POWER",
            "ANE POWER", "SYS POWER", "RAM", "SWAP", "NETWORK", "BATTERY", "DISK FREE"]
# What the recorded sample reads as, in the cards' documented formats.
SAMPLE_TEXTS = ["36.5%", "E+P weighted", "1404 MHz", "28.5% - 4 cores", "3228 MHz", "41.2% - 12 cores",
                "47 °C", "4.6 W", "7.4%", "444 MHz - 40 cores", "42 °C", "0.1 W", "0.00 W", "Neural Engine",
                "13.4 W", "chip 4.7 W", "13.2 GB", "of 24 GB  -  55%", "1.0 GB", "of 4.0 GB"]
SUBTITLE = "Apple M3 Max - 4E+12P+40GPU - 24 GB"
ENTER, LEAVE = b"\x1b[?1049h", b"\x1b[?1049l"
SGR = re.compile(rb"\x1b\[([0-9;]*)m")


def caption_count(caption, text):
    """How often a card's caption stands on its own ("CPU", not the start of "CPU TEMP")."""
    return len(re.findall(r"(?<![\w-])" + re.escape(caption) + r"(?![\w-]| [A-Z])", text))


def screen_of(output, columns, rows, resize_at=None, resized=None):
    """The alternate screen as the output leaves it; a resize at byte `resize_at`."""
    screen = pyte.Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    start = output.rfind(ENTER)
    end = output.find(LEAVE, start)
    body = output[start + len(ENTER):end if end >= 0 else len(output)]
    if resize_at is not None:
        cut = max(resize_at - start - len(ENTER), 0)
        stream.feed(body[:cut])
        screen.resize(resized[1], resized[0])
        body = body[cut:]
    stream.feed(body)
    return [line.rstrip() for line in screen.display]


class Dashboard(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.home = tmp.name
        macos = os.path.join(self.home, "Brimlo.app", "Contents", "MacOS")
        os.makedirs(macos)
        shutil.copy2(BRIMLO, os.path.join(macos, "brimlo"))
        shutil.copy2(os.path.join(os.path.dirname(BRIMLO), "..", "Info.plist"),
                     os.path.join(self.home, "Brimlo.app", "Contents", "Info.plist"))
        shutil.copy2(FAKE_MACMON, os.path.join(macos, "macmon"))
        shutil.copy2(FIXTURE, os.path.join(macos, "sample.json"))
        self.macos = macos
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                                 "NO_COLOR", "COLORTERM")}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config", XDG_RUNTIME_DIR=self.home,
                        TERM="xterm-256color", COLORTERM="truecolor")

    def start(self, *args, columns=120, rows=40, env=None):
        # A loopback of its own: the server's port is fixed.
        argv = ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                os.path.join(self.macos, "brimlo"), *args]
        p = PtyProcess(argv, env or self.env, columns=columns, rows=rows)
        self.addCleanup(p.close)
        return p

    def wait_for_screen(self, p, pattern, columns=120, rows=40, timeout=20):
        """Reads until the screen as drawn shows `pattern`; returns its lines."""
        deadline = time.monotonic() + timeout
        while True:
            lines = screen_of(p.output, columns, rows)
            if re.search(pattern, "\n".join(lines)) or time.monotonic() > deadline:
                self.assertRegex("\n".join(lines), pattern)
                return lines
            p.read_for(0.2)

    def wait_for_sample(self, p, columns=120, rows=40):
        self.assertIsNotNone(p.read_until(re.escape("13.2 GB".encode()), timeout=40), p.output[-3000:])
        p.read_pending(0.2)  # the rest of that frame
        return screen_of(p.output, columns, rows)

    def assert_screen_given_back(self, p, status=0):
        self.assertEqual(p.wait(30), status, p.output[-2000:])
        last_leave = p.output.rfind(LEAVE)
        self.assertGreater(last_leave, p.output.rfind(ENTER), "the alternate screen was left")
        self.assertIn(b"\x1b[?25h", p.output[last_leave - 20:], "the cursor is shown again")
        self.assertEqual(p.modes(), p.modes_before, "terminal modes restored")

    def test_the_fifteen_cards_show_the_recorded_sample(self):
        p = self.start("--dashboard")
        lines = self.wait_for_sample(p)
        text = "\n".join(lines)
        self.assertRegex(lines[0], r"^ Brimlo  " + re.escape(SUBTITLE) + r" +● Live$")
        for caption in CAPTIONS:
            self.assertEqual(caption_count(caption, text), 1, caption)
        for value in SAMPLE_TEXTS:
            self.assertIn(value, text)
        # Five a row, in the window's order.
        self.assertRegex(lines[1], r"^ CPU +E-CORES +P-CORES +CPU TEMP +CPU POWER$")
        self.assertRegex(lines[-1], r"Refresh +0\.5s +\[1s\] +2s +5s")
        # Nothing was left on the shell's own screen.
        self.assertEqual(p.output[:p.output.find(ENTER)].strip(b"\x1b[?1h=\r\n"), b"")
        p.send(b"q")
        self.assert_screen_given_back(p)
        self.assertEqual(p.output[p.output.rfind(LEAVE) + len(LEAVE):].strip(), b"")

    def test_a_resize_rewraps_without_leftovers(self):
        p = self.start("--dashboard")
        self.wait_for_sample(p)
        mark = len(p.output)
        p.resize(80, 24)
        self.assertIsNotNone(p.read_until(rb"\x1b\[2J", since=mark, timeout=5), "redrawn at once")
        p.read_pending(0.2)  # the rest of the redrawn frame
        lines = screen_of(p.output, 120, 40, resize_at=mark, resized=(80, 24))
        text = "\n".join(lines)
        for caption in CAPTIONS:
            self.assertEqual(caption_count(caption, text), 1, caption)
        # Three a row now.
        self.assertRegex(lines[1], r"^ CPU +E-CORES +P-CORES$")
        self.assertRegex(lines[-1], r"Refresh")
        # Too small for any layout: one line saying what fits.
        mark = len(p.output)
        p.resize(60, 12)
        self.assertIsNotNone(p.read_until(rb"Terminal too small \(60\xc3\x9712\)", since=mark, timeout=5))
        p.resize(80, 24)
        p.send(b"\x1b")  # a lone Escape leaves
        self.assert_screen_given_back(p)

    def test_keys_choose_the_interval_and_show_help(self):
        p = self.start("--dashboard")
        self.wait_for_sample(p)
        self.wait_for_screen(p, r"1-4 \+ - refresh  \? keys  q leave")
        p.send(b"3")
        self.wait_for_screen(p, r"\[2s\]")
        # + refreshes more often, - less often; each stops at its end.
        p.send(b"+")
        self.wait_for_screen(p, r"\[1s\]")
        p.send(b"++")
        self.wait_for_screen(p, r"\[0\.5s\]")
        p.send(b"-")
        self.wait_for_screen(p, r"\[1s\]")
        p.send(b"---")
        self.wait_for_screen(p, r"\[5s\]")
        p.send(b"+")
        self.wait_for_screen(p, r"\[2s\]")
        p.send(b"?")
        lines = self.wait_for_screen(p, r"refresh every 0\.5, 1, 2 or 5 seconds")
        self.assertRegex("\n".join(lines), r"\+ - +refresh more often, less often")
        p.send(b"\x1b[A")  # an arrow key is no Escape
        p.read_for(0.5)
        self.assertIsNone(p.proc.poll())
        p.send(b"\x03")  # Ctrl-C
        self.assert_screen_given_back(p)
        # Stored like the window's choice.
        stored = ""
        for folder, _, files in os.walk(os.path.join(self.home, ".config")):
            for name in files:
                with open(os.path.join(folder, name), errors="replace") as f:
                    stored += f.read()
        self.assertRegex(stored, r"intervalMs=2000")

    def test_no_color_means_no_colour_sequences(self):
        env = dict(self.env, NO_COLOR="1")
        p = self.start("--dashboard", env=env)
        self.wait_for_sample(p)
        p.send(b"q")
        self.assert_screen_given_back(p)
        for params in SGR.findall(p.output):
            for param in params.split(b";"):
                self.assertFalse(param.startswith((b"3", b"4", b"9", b"10")) and param != b"",
                                 f"colour parameter {params!r}")

    def test_sigterm_and_a_crash_give_the_screen_back(self):
        for signo in (signal.SIGTERM, signal.SIGSEGV):
            with self.subTest(signal=signo):
                p = self.start("--dashboard")
                self.wait_for_sample(p)
                p.signal(signo)
                status = p.wait(30)
                self.assertIsNotNone(status)
                self.assertEqual(status == 0, signo == signal.SIGTERM, status)
                self.assertGreater(p.output.rfind(LEAVE), p.output.rfind(ENTER))
                self.assertEqual(p.modes(), p.modes_before)

    def test_from_the_status_line_and_back_through_a_server_crash(self):
        p = self.start()
        self.assertIsNotNone(p.read_until(rb"CPU \d+%", timeout=40), p.output[-2000:])
        p.send(b"d")
        self.wait_for_sample(p)
        # The server dies and stays away: the dashboard says so and goes on.
        with open(os.path.join(self.macos, "mode"), "w") as f:
            f.write("exit")
        servers = subprocess.run(["pgrep", "-P", str(p.proc.pid)], capture_output=True, text=True).stdout.split()
        for pid in servers:
            os.kill(int(pid), signal.SIGKILL)
        self.wait_for_screen(p, r"(?m)^ Brimlo.*● Offline$")
        mark = len(p.output)
        p.send(b"d")
        # Back on the status line, which is drawn again; Brimlo goes on.
        self.assertIsNotNone(p.read_until(re.escape(LEAVE) + rb".*\r[^\r\n]*\x1b\[K", since=mark, timeout=10),
                             p.output[mark:])
        self.assertIsNone(p.proc.poll())
        p.send(b"q")
        self.assertEqual(p.wait(30), 0)
        self.assertEqual(p.modes(), p.modes_before)

    def test_a_dumb_terminal_is_refused(self):
        env = dict(self.env, TERM="dumb")
        p = self.start("--dashboard", env=env)
        self.assertEqual(p.wait(30), 2)
        self.assertIn(b"needs a terminal that can move the cursor", p.output)
        self.assertNotIn(ENTER, p.output)


def missing():
    for path in (BRIMLO, FAKE_MACMON):
        if not os.access(path, os.X_OK):
            return f"{path} is not built"
    probe = subprocess.run(["unshare", "-rn", "sh", "-c", "ip link set lo up"], capture_output=True)
    if probe.returncode != 0:
        return "no network namespace can be made here: " + probe.stderr.decode(errors="replace").strip()
    return None


if __name__ == "__main__":
    BRIMLO = os.path.realpath(sys.argv.pop(1))
    FAKE_MACMON = os.path.realpath(sys.argv.pop(1))
    FIXTURE = os.path.realpath(sys.argv.pop(1))
    reason = missing()
    if reason:
        print(f"SKIP: {reason}")
        sys.exit(77)
    if len(sys.argv) == 1:
        # Every start already has a loopback of its own, and each case its own home.
        sys.exit(run_cases_side_by_side([sys.executable, os.path.abspath(__file__), BRIMLO, FAKE_MACMON, FIXTURE]))
    unittest.main(verbosity=2)
