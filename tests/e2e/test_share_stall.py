"""A flag file on a share that stops answering: flagwatch is started in a
mount of the tests' own file system (tests/support/stallfs.py), whose open or
read of Name.dat waits on command as a share's does when its server goes
away. Meanwhile the window stays alive: it takes a close and ends with 0, a
screen reader's query answers, each tick that finds the read still waiting is
reported as I/O error 121, no further open piles up on the file, and once the
share answers again the buttons follow the file."""

import contextlib
import signal
import sys
import time
import unittest

import fwharness as h
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from shareharness import STALL_REPORT, TITLE, stall_reports, start_on_share  # noqa: E402

STALLED_STEPS = ("open", "read")

# A tick comes once a second; a stalled step is met by the next one.
STALL_MET_DEADLINE = 3.0
# A stall is reported by the first tick that finds a step waiting for 1.75 s,
# the second after the read began, and never by an earlier one.
REPORT_DEADLINE = 5.0
REPORT_EARLIEST = 1.75
# Long enough for several ticks to find the read still waiting.
LONG_STALL = 6.0
CLOSE_DEADLINE = 1.0
# A person acts about once a second.
USER_PACE = 1.0
# Two ticks, and a moment for the screen reader to hear of the change.
FOLLOW_DEADLINE = 2.5
# A screen reader that waits longer takes the program for hung.
QUERY_DEADLINE = 2.0


def setUpModule():
    # A query that gets no answer fails after this long, also while the
    # program has just started: by default a program is given 15 s to start
    # before its queries time out, and the stalls here begin sooner. Without
    # it, a query of a program held in the file system would wait as long
    # as the stall, and the test with it.
    Atspi.set_timeout(int(QUERY_DEADLINE * 1000), 0)


def close_box(fw):
    h.click_at(*h.close_box_center(fw.main_window()))


def alt_f4(_fw):
    # The main window was made active before the stall.
    h.key("alt+F4")


class ShareStallTest(h.FlagwatchTestCase):

    def stall(self, share, step):
        """Stalls `step` and waits until a tick of the program waits in it;
        returns the moment the stall began and the counters then."""
        before = share.counters()
        share.stall(step)
        began = time.monotonic()
        h.wait_until(lambda: share.counters()[step + "s_waiting"] >= 1, STALL_MET_DEADLINE,
                     "a tick to wait in the stalled %s" % step)
        return began, before

    @staticmethod
    def read_buttons_once(fw):
        """{caption: enabled} of the buttons, read once through the
        accessibility tree; None when the program does not answer."""
        main = fw.main_accessible()
        if main is None:
            return None
        states = {}
        for button in h.descendants(main):
            if h.role(button) == h.pyatspi.ROLE_PUSH_BUTTON:
                try:
                    found = set(button.getState().getStates())
                except Exception:  # no answer within the query's timeout
                    return None
                states[h.name(button)] = h.pyatspi.STATE_ENABLED in found and h.pyatspi.STATE_SENSITIVE in found
        return states or None

    def test_a_stall_is_reported_while_the_window_answers(self):
        for step in STALLED_STEPS:
            with contextlib.ExitStack() as stack, self.subTest(stalled=step):
                share, fw = start_on_share(self, stack, b"1")
                began, before = self.stall(share, step)

                asked = time.monotonic()
                states = self.read_buttons_once(fw)
                answered = time.monotonic() - asked
                self.assertEqual(states, {"1": True, "0": False},
                                 "the buttons' enabled states as a screen reader reads them during the stall, "
                                 "in %.1f s (None: no answer)" % answered)
                self.assertLess(answered, QUERY_DEADLINE, "seconds for a screen reader's query to answer")

                h.wait_until(lambda: stall_reports(fw), began + REPORT_DEADLINE - time.monotonic(),
                             lambda: "a report %r captioned %r (reports standing: %r)"
                             % (STALL_REPORT, TITLE, [fw.describe_alert(a) for a in fw.alerts()]))
                self.assertLessEqual(time.monotonic() - began, REPORT_DEADLINE,
                                     "seconds from the stall to its report")
                self.assertGreaterEqual(time.monotonic() - share.counters()["stall_met_ms"] / 1000, REPORT_EARLIEST,
                                        "seconds from the read that met the stall to its report")

                # Tick after tick finds the step still waiting; none of them
                # starts another open.
                time.sleep(max(0.0, began + LONG_STALL - time.monotonic()))
                during = share.counters()
                self.assertEqual(during["most_%ss_waiting" % step], 1,
                                 "the most %ss waiting at once in a %.0f s stall" % (step, LONG_STALL))
                self.assertLessEqual(during["opens"] - before["opens"], 1,
                                     "opens of Name.dat during a %.0f s stall" % LONG_STALL)
                self.assertTrue(fw.alive())

                share.set_flag(b"0")
                share.release()
                released = time.monotonic()
                h.wait_until(lambda: fw.enabled() == {"0"}, FOLLOW_DEADLINE,
                             lambda: "the buttons to follow the file once the share answers (enabled now: %s)"
                             % sorted(fw.enabled()))
                self.assertLessEqual(time.monotonic() - released, FOLLOW_DEADLINE)
                # And the ticks after it read afresh.
                share.set_flag(b"1")
                h.wait_until(lambda: fw.enabled() == {"1"}, FOLLOW_DEADLINE,
                             lambda: "the buttons to follow the next change of the file (enabled now: %s)"
                             % sorted(fw.enabled()))

                # The end of the session during a stall, reports standing.
                self.stall(share, step)
                fw.send_signal(signal.SIGTERM)
                self.assertEqual(fw.wait_exit(CLOSE_DEADLINE), 0, "exit code after SIGTERM during a stall")

    def test_the_window_closes_during_a_stall(self):
        cases = [
            # how it is closed
            ("close box", close_box),
            ("Alt+F4", alt_f4),
        ]
        for step in STALLED_STEPS:
            for how, close in cases:
                with contextlib.ExitStack() as stack, self.subTest(how, stalled=step):
                    share, fw = start_on_share(self, stack, b"1")
                    # Closed before the stall is reported.
                    self.stall(share, step)
                    close(fw)
                    self.assertEqual(fw.wait_exit(CLOSE_DEADLINE), 0, "exit code after %s during a stall" % how)
                    h.wait_until(lambda: h.search_windows(pid=fw.pid) == [], 5, "the program's windows to go")
                    h.move_mouse_away()

    def test_the_users_close_ends_it_while_the_stall_is_reported(self):
        # The share stopped answering, and a report of it comes every second,
        # up to three. The person, acting about once a second, closes the
        # main window with its close box: that first close ends the program.
        for step in STALLED_STEPS:
            with contextlib.ExitStack() as stack, self.subTest(stalled=step):
                share, fw = start_on_share(self, stack, b"1")
                began, _before = self.stall(share, step)
                h.wait_until(lambda: len(stall_reports(fw)) >= 3, REPORT_DEADLINE + 2 * h.TICK_DEADLINE,
                             lambda: "three reports %r (reports standing: %r)"
                             % (STALL_REPORT, [fw.describe_alert(a) for a in fw.alerts()]))
                time.sleep(USER_PACE)
                closed = time.monotonic()
                close_box(fw)
                self.assertEqual(fw.wait_exit(CLOSE_DEADLINE), 0, "exit code after the close box, three reports "
                                 "of the stall standing")
                sys.stderr.write("timing: stalled %s, three reports %.1f s into the stall: %.3f s from the close "
                                 "to the end\n" % (step, closed - began - USER_PACE, time.monotonic() - closed))
                h.wait_until(lambda: h.search_windows(pid=fw.pid) == [], 5, "the program's windows to go")
                h.move_mouse_away()


if __name__ == "__main__":
    unittest.main()
