"""Ending the program: closing its window (close box, Alt+F4) and the signals
that end a session (SIGTERM, SIGHUP) all end it with exit code 0, also while
failure reports stand; and so does its X server going away, whatever the
user's logging rules hide."""

import os
import signal
import subprocess
import tempfile
import unittest

import fwharness as h


def close_box(fw):
    h.click_at(*h.close_box_center(fw.main_window()))


def alt_f4(fw):
    h.activate(fw.main_window())
    fw.wait_main_active(timeout=5)
    h.key("alt+F4")


def sigterm(fw):
    fw.send_signal(signal.SIGTERM)


def sighup(fw):
    fw.send_signal(signal.SIGHUP)


class PrivateXServer:
    """An X server of the test's own, with no window manager, to be ended
    under the program."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number.isdigit():
            self.end()
            raise RuntimeError("Xvfb gave no display number")
        self.display = ":" + number

    def end(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait()


class ShutdownTest(h.FlagwatchTestCase):

    def test_it_ends_with_its_x_server_whatever_the_logging_rules(self):
        # The toolkit tells of the lost display in a warning, and the user's
        # rules may hide warnings.
        cases = [
            # the rules, in the environment or in the user's qtlogging.ini
            ({}, None),
            ({"QT_LOGGING_RULES": "*.warning=false"}, None),
            ({"QT_LOGGING_RULES": "default.warning=false"}, None),
            ({}, "[Rules]\ndefault.warning=false\n"),
        ]
        for rules, ini in cases:
            with self.subTest(rules=rules, ini=ini):
                server = PrivateXServer()
                self.addCleanup(server.end)
                config = self.enterContext(tempfile.TemporaryDirectory(prefix="fw-config-"))
                if ini is not None:
                    os.mkdir(os.path.join(config, "QtProject"))
                    with open(os.path.join(config, "QtProject", "qtlogging.ini"), "w") as f:
                        f.write(ini)
                env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_LOGGING_RULES")}
                env.update(rules, DISPLAY=server.display, XDG_CONFIG_HOME=config)
                fw = self.start(flag=b"1", wait_main=False,
                                launch=lambda command, **kwargs: subprocess.Popen(command, env=env, **kwargs))
                # Up on its own display: its window shows there.
                subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(fw.pid),
                                "--name", "^Form1$"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=h.START_DEADLINE, check=True)
                server.end()
                self.assertEqual(fw.wait_exit(), 0, "the exit code; the program said %r" % (fw.output(),))
                self.assertEqual(fw.output(), (b"", b""), "what the program said on its way out")

    def test_ways_to_end_the_program(self):
        cases = [
            # how it is ended, flag file at start, reports standing when it is ended
            ("close box", close_box, b"1", 0),
            ("Alt+F4", alt_f4, b"0", 0),
            ("SIGTERM", sigterm, b"x", 0),
            ("SIGHUP", sighup, b"1", 0),
            ("SIGTERM while a report stands", sigterm, None, 1),
            ("SIGHUP while reports stand", sighup, None, 2),
        ]
        for how, end, flag, reports in cases:
            with self.subTest(how):
                fw = self.start(flag=flag)
                fw.main_window()
                fw.wait_main_active()
                if reports:
                    h.wait_until(lambda: fw.alert_count() >= reports, h.TICK_DEADLINE * reports,
                                 "%d standing report(s)" % reports)
                else:
                    # The program is up and ticking before it is ended.
                    fw.reads.wait_reads_of_current(1)
                    self.assertTrue(fw.alive())
                end(fw)
                self.assertEqual(fw.wait_exit(), 0, "exit code after %s" % how)
                h.wait_until(lambda: h.search_windows(pid=fw.pid) == [], 5, "the program's windows to go")
                self.assertIsNone(h.application_of(fw.pid), "the program left the accessibility tree")
                h.move_mouse_away()
                fw.cleanup()


if __name__ == "__main__":
    unittest.main()
