"""Ending the program: closing its window (close box, Alt+F4) and the signals
that end a session (SIGTERM, SIGHUP) all end it with exit code 0, also while
failure reports stand."""

import signal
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


class ShutdownTest(h.FlagwatchTestCase):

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
