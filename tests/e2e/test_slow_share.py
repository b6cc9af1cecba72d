"""A flag file on a share that is slow, and on one that stops answering again
and again: flagwatch is started in a mount of the tests' own file system
(tests/support/stallfs.py). Each request of a read to the share (each system
call of the open, the read and the close) has the same limit to itself, so a
share that answers every request within it is slow, never stalled, however
long a whole read takes and however many requests it makes; and a stall is
reported by the second tick after the read that meets it begins, every time,
whether the ticks come a little early or late."""

import contextlib
import sys
import time
import unittest

import fwharness as h

from shareharness import STALL_REPORT, stall_reports, start_on_share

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

    def test_a_slow_share_is_reported_only_when_a_request_waits_the_limit(self):
        cases = [
            # seconds each request of Name.dat takes, whether the share answers
            # record locks itself, whether it is reported; and for a share that
            # is not, how long it is watched and how many reads it sees then
            (1.5, False, False, 60.0, 10),
            (2.5, False, True, None, None),
            # A read asks such a share 4 times: the open, the lock query, the
            # read and the close's unlock.
            (1.2, True, False, 25.0, 4),
            (2.6, True, True, None, None),
        ]
        for delay, locks, reported, watch, least_reads in cases:
            with contextlib.ExitStack() as stack, self.subTest(seconds_per_request=delay, locks=locks):
                share, fw = start_on_share(self, stack, b"1", locks=locks)
                share.delay(delay)
                share.set_flag(b"0")
                slowed = time.monotonic()
                if reported:
                    h.wait_until(lambda: stall_reports(fw), SLOW_REPORT_DEADLINE,
                                 "a report %r of a share that takes %.1f s a request" % (STALL_REPORT, delay))
                    continue
                # Reads go on, slowly: the buttons follow the file, within
                # the read under way and the whole of the next.
                requests_per_read = 4 if locks else 2
                h.wait_until(lambda: fw.enabled() == {"0"}, 2 * requests_per_read * delay + 2,
                             "the buttons to follow the file on a share that takes %.1f s a request" % delay)
                h.hold_for(lambda: not fw.alerts(), watch - (time.monotonic() - slowed),
                           "no report of a share that answers every request within %.1f s" % delay)
                counters = share.counters()
                self.assertGreaterEqual(counters["reads"], least_reads,
                                        "reads of Name.dat in %.0f s of a slow share" % watch)
                if locks:
                    self.assertGreaterEqual(counters["locks"], 2 * least_reads,
                                            "lock requests that the share answered")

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
                # The next stall begins once a tick has started a read of its
                # own: the stalled read is over then, so no tick reports this
                # stall any more, and a report that one did is up by then.
                opens = share.counters()["opens"]
                share.release()
                h.wait_until(lambda: share.counters()["opens"] > opens, 5,
                             "a read of the share answering again")
                fw.dismiss_reports()
            shown = ", ".join("%.2f" % d for d in delays)
            print("\nseconds from each stall to its report: " + shown, file=sys.stderr)
            for delay in delays:
                self.assertGreaterEqual(delay, FIRST_REPORT_EARLIEST, "seconds from the stall to its report: " + shown)
                self.assertLess(delay, FIRST_REPORT_LATEST, "seconds from the stall to its report: " + shown)


if __name__ == "__main__":
    unittest.main()
