"""The terminal status item in a real process on a real pseudo-terminal: the ways
out restore the terminal, keys work without Enter, a pipe gets plain lines."""

import os
import re
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyharness import PtyProcess, SIGNALS, run_cases_side_by_side, wait_stopped  # noqa: E402

STAND_IN = None
RUNTIME = tempfile.TemporaryDirectory()
LABEL = rb"\rCPU \d+%  \xe2\x86\x93 1\.2 MB/s\x1b\[K"


def environment(runtime):
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = runtime
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


class OnATerminal(unittest.TestCase):
    def start(self, *args):
        p = PtyProcess([STAND_IN, *args], environment(RUNTIME.name))
        self.addCleanup(p.close)
        self.assertIsNotNone(p.read_until(LABEL), p.output)
        return p

    def test_every_way_out_restores_the_terminal(self):
        ways = [
            ("key q", lambda p: p.send(b"q"), 0),
            ("key Q", lambda p: p.send(b"Q"), 0),
            ("Ctrl-C", lambda p: p.send(b"\x03"), 0),
            ("SIGTERM", lambda p: p.signal(signal.SIGTERM), 0),
            ("SIGHUP", lambda p: p.signal(signal.SIGHUP), 0),
        ]
        for name, leave, status in ways:
            with self.subTest(name):
                p = self.start()
                self.assertNotEqual(p.modes(), p.modes_before, "keys are read without Enter")
                leave(p)
                self.assertEqual(p.wait(), status, p.output)
                self.assertEqual(p.modes(), p.modes_before)
                self.assertTrue(p.output.endswith(b"\r\n"), "the prompt comes back on a line of its own")

    def test_leaving_without_tear_down_still_restores_the_terminal(self):
        for flag, status in (("--exit-after-label", 3), ("--terminate-after-label", -signal.SIGABRT)):
            with self.subTest(flag):
                p = PtyProcess([STAND_IN, flag], environment(RUNTIME.name))
                self.addCleanup(p.close)
                self.assertEqual(p.wait(), status, p.output)
                self.assertEqual(p.modes(), p.modes_before)

    def test_label_is_rewritten_in_place(self):
        p = self.start()
        self.assertIsNotNone(p.read_until(rb"(?:" + LABEL + rb".*?){4}"))
        labels = re.findall(LABEL, p.output)
        self.assertGreaterEqual(len(labels), 3)
        self.assertEqual(len(labels), len(set(labels)), "each text is written once, though set three times")
        self.assertNotIn(b"\n", p.output, "no scrolling")
        p.send(b"q")
        self.assertEqual(p.wait(), 0)

    def test_a_warning_gets_its_own_line_above_the_status_line(self):
        p = self.start("--warn-after-label")
        found = p.read_until(rb"\r\x1b\[Ka warning from a worker\r\n(\rCPU \d+%[^\r]*)\x1b\[K")
        self.assertIsNotNone(found, p.output)
        p.send(b"q")
        self.assertEqual(p.wait(), 0)

    def test_m_prints_the_menu_and_the_line_goes_on_below(self):
        p = self.start()
        p.send(b"m")
        menu = p.read_until(rb"\r\x1b\[K(.*?)q quit\x1b\[22m\r\n")
        self.assertIsNotNone(menu, p.output)
        lines = menu.group(0).split(b"\r\n")
        self.assertIn(b"\x1b[2mCPU  12.5%\x1b[22m", lines[0])
        self.assertEqual(lines[4], b"\x1b[2mPower  9 W\x1b[22m")
        # Nothing to choose in a printed menu: the figures, then the keys that work.
        self.assertEqual(lines[5], "\u2500".encode() * len("m menu  d dashboard  q quit"))
        self.assertEqual(lines[6], b"\x1b[2mm menu  d dashboard  q quit\x1b[22m")
        self.assertNotIn(b"Quit Brimlo", p.output)
        # The status line is rewritten below the menu and goes on changing.
        after = len(p.output)
        self.assertIsNotNone(p.read_until(rb"q quit\x1b\[22m\r\nCPU \d+%.*\rCPU \d+%"))
        self.assertNotIn(b"\n", p.output[after:])
        p.send(b"\r")  # Enter opens it too
        self.assertEqual(len(re.findall(rb"q quit", p.read_until(rb"(q quit.*){2}").group(0))), 2)
        p.send(b"q")
        self.assertEqual(p.wait(), 0)

    def test_ctrl_z_hands_the_terminal_back_until_resumed(self):
        p = self.start()
        p.send(b"\x1a")
        self.assertTrue(wait_stopped(p.proc.pid))
        self.assertEqual(p.modes(), p.modes_before, "a stopped Brimlo leaves the shell a sane terminal")
        os.killpg(p.proc.pid, signal.SIGCONT)
        self.assertIsNotNone(p.read_until(LABEL, since=len(p.output)), "the line is drawn again")
        self.assertNotEqual(p.modes(), p.modes_before, "and keys are read again")
        p.send(b"q")
        self.assertEqual(p.wait(), 0)
        self.assertEqual(p.modes(), p.modes_before)


class IntoAPipe(unittest.TestCase):
    def test_plain_lines_one_per_change(self):
        p = PtyProcess([STAND_IN], environment(RUNTIME.name), stdout_pipe=True)
        self.addCleanup(p.close)
        self.assertIsNotNone(p.read_until(rb"(CPU \d+%[^\n]*\n){3}"), p.output)
        p.send(b"mq")  # stdin is not read
        p.read_for(0.5)
        self.assertIsNone(p.proc.poll())
        p.signal(signal.SIGTERM)
        self.assertEqual(p.wait(), 0)
        lines = p.output.decode().splitlines()
        self.assertEqual(p.output.count(b"\x1b"), 0)
        self.assertNotIn(b"\r", p.output)
        self.assertTrue(all(re.fullmatch(r"CPU \d+%  \u2193 1\.2 MB/s", line) for line in lines), lines)
        self.assertTrue(all(a != b for a, b in zip(lines, lines[1:])), "one line per change")
        self.assertEqual(p.modes(), p.modes_before, "the terminal on stdin is not touched")

    def test_a_closed_pipe_ends_the_program_cleanly(self):
        p = PtyProcess([STAND_IN], environment(RUNTIME.name), stdout_pipe=True)
        self.addCleanup(p.close)
        self.assertIsNotNone(p.read_until(rb"CPU \d+%"))
        p.close_stdout()
        self.assertEqual(p.wait(), 0)

    def test_a_reader_leaving_is_noticed_while_the_label_stands_still(self):
        # As `brimlo | head -n 1`: nothing more is written, yet the program ends.
        p = PtyProcess([STAND_IN, "--still"], environment(RUNTIME.name), stdout_pipe=True)
        self.addCleanup(p.close)
        self.assertIsNotNone(p.read_until(rb"CPU 0%[^\n]*\n"))
        p.read_for(0.3)
        self.assertEqual(p.output.count(b"\n"), 1, "an unchanged label is not written again")
        started = time.monotonic()
        p.close_stdout()
        self.assertEqual(p.wait(5), 0)
        self.assertLess(time.monotonic() - started, 2.0)


if __name__ == "__main__":
    STAND_IN = sys.argv.pop(1)
    if len(sys.argv) == 1:
        # Each case has a runtime folder of its own.
        sys.exit(run_cases_side_by_side([sys.executable, os.path.abspath(__file__), STAND_IN]))
    unittest.main(verbosity=2)
