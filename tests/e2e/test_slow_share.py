"""A flag file on a share that is slow, and on one that stops answering again
and again: flagwatch is started in a mount of the tests' own file system
(tests/support/stallfs.py). Each step of a read (the open, the read) has the
same limit to itself, so a share that answers every request within it is
slow, never stalled, however long a whole read takes; and a stall is
reported by the second tick after the read that meets it begins, every time,
whether the ticks come a little early or late."""

import contextlib
import sys
import time
import unittest

import fwharness as h

from shareharness import STALL_REPORT, stall_reports, start_on_share

# How long a slow share is watched for a report that must not come.
SLOW_WATCH = 60.0
# A step that waits 2.5 s is met by a tick between 1.75 s and 2.5 s into it:
# the open of the first read at the latest.
SLOW_REPORT_DEADLINE = 8.0
# The stall is met by the read of the next tick.
STALL_MET_DEADLINE = 3.0
STALLS = 10
# The second tick after the read began comes 2 s after it, give or take the
# timer's slack, and its report shows a moment later; the third would come
# a second after that.
FIRST_REPORT_EARLIEST = 1.75
FIRST_REPORT_LATEST = 2.75


class SlowShareTest(h.FlagwatchTestCase):

    def test_a_slow_share_is_reported_only_when_a_step_waits_the_limit(self):
        cases = [
            # seconds each open and read of Name.dat takes, whether it is reported
            (1.5, False),
            (2.5, True),
        ]
        for delay, reported in cases:
            with contextlib.ExitStack() as stack, self.subTest(seconds_per_request=delay):
                share, fw = start_on_share(self, stack, b"1")
                share.delay(delay)
                share.set_flag(b"0")
                slowed = time.monotonic()
                if reported:
                    h.wait_until(lambda: stall_reports(fw), SLOW_REPORT_DEADLINE,
                                 "a report %r of a share that takes %.1f s a request" % (STALL_REPORT, delay))
                    continue
                # Reads go on, slowly: the buttons follow the file.
                h.wait_until(lambda: fw.enabled() == {"0"}, 4 * delay + 2,
                             "the buttons to follow the file on a share that takes %.1f s a request" % delay)
                h.hold_for(lambda: not fw.alerts(), SLOW_WATCH - (time.monotonic() - slowed),
                           "no report of a share that answers every request within %.1f s" % delay)
                reads = share.counters()["reads"]
                self.assertGreaterEqual(reads, 10, "reads of Name.dat in %.0f s of a slow share" % SLOW_WATCH)

    def test_the_first_report_of_a_stall_comes_with_the_second_tick(self):
        with contextlib.ExitStack() as stack:
            share, fw = start_on_share(self, stack, b"1")
            delays = []
            for _ in range(STALLS):
                share.stall("open")
                h.wait_until(lambda: share.counters()["opens_waiting"] >= 1, STALL_MET_DEADLINE,
                             "a tick to wait in the stalled open")
                met = share.counters()["stall_met_ms"] / 1000
                h.wait_until(lambda: stall_reports(fw), met + FIRST_REPORT_LATEST + 2 - time.monotonic(),
                             "a report %r of the stall" % STALL_REPORT, interval=0.02)
                delays.append(time.monotonic() - met)
                share.release()
                fw.dismiss_reports()
                # The next stall begins with a read that finds the share
                # answering again, and so no read of this stall's waiting.
                h.wait_until(lambda: share.counters()["opens_waiting"] == 0, 5, "the stalled open to go on")
                time.sleep(1.2)
            shown = ", ".join("%.2f" % d for d in delays)
            print("\nseconds from each stall to its report: " + shown, file=sys.stderr)
            for delay in delays:
                self.assertGreaterEqual(delay, FIRST_REPORT_EARLIEST, "seconds from the stall to its report: " + shown)
                self.assertLess(delay, FIRST_REPORT_LATEST, "seconds from the stall to its report: " + shown)


if __name__ == "__main__":
    unittest.main()
