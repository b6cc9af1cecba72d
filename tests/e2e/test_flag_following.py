"""The enabled button follows the first byte of Name.dat, live.

Each step writes the flag file (in one rename, so that no tick sees it half
written) and waits, through inotify, until the program has opened and closed
the new file once and opened it again: a tick applies what the last read
found before it starts the next read, so from then on the accessibility tree
must show the outcome. Throughout, the
buttons are watched for the states that must never show: both disabled, and,
once a tick has read "1" or "0", both enabled again."""

import signal
import unittest

import fwharness as h

ONE = {"1"}
ZERO = {"0"}


class FlagFollowingTest(h.FlagwatchTestCase):

    def watch(self, fw):
        """Reads the enabled buttons and checks the invariants on every read."""
        enabled = fw.enabled()
        self.assertNotEqual(enabled, set(), "both buttons disabled")
        if self.flag_seen:
            self.assertNotEqual(enabled, {"1", "0"}, "both buttons enabled again after a flag was read")
        return enabled

    def test_enabled_button_follows_the_flag_file(self):
        self.flag_seen = False
        fw = self.start(flag=b"x")
        fw.wait_main_active()

        # Until a tick reads "1" or "0", both buttons stay enabled.
        fw.reads.wait_reads_of_current(2, observe=lambda: self.assertEqual(self.watch(fw), {"1", "0"}))
        self.assertEqual(self.watch(fw), {"1", "0"}, "before any flag was read")

        steps = [
            # what the file holds, the enabled button(s) afterwards
            (b"1", ONE),
            (b"0", ZERO),
            (b"0", ZERO),                    # the same flag again changes nothing
            (b"1\r\n", ONE),
            (b"0\n", ZERO),
            (b"10", ONE),                    # only the first byte counts
            (b"01", ZERO),
            (b"x", ZERO),                    # any other byte changes nothing
            (b" 1", ZERO),                   # nothing is skipped or trimmed
            (b"\xef\xbb\xbf1", ZERO),        # a byte-order mark is a byte like any other
            (b"", ZERO),                     # an empty file reads as the end-of-file mark
            (b"\x1a1", ZERO),                # and so does a file that begins with it
            (b"1" + b"0" * 300, ONE),        # a long file: its first byte decides
            (b"A", ONE),
            (b"0" + bytes(range(256)), ZERO),
        ]
        for content, expected in steps:
            with self.subTest(content=content[:8]):
                fw.write_flag(content, observe=lambda: self.watch(fw))
                self.flag_seen = self.flag_seen or content[:1] in (b"1", b"0")
                self.assertEqual(self.watch(fw), expected)
                self.assertEqual(fw.alert_count(), 0, "no failure report for a readable file")

        with self.subTest("the flag file deleted"):
            fw.remove_flag()
            h.wait_until(lambda: self.watch(fw) and fw.alert_count() >= 1, h.TICK_DEADLINE,
                         "a failure report for the missing file")
            self.assertEqual(self.watch(fw), ZERO, "a failed read changes nothing")

        with self.subTest("the flag file back"):
            fw.write_flag(b"1", observe=lambda: self.watch(fw))
            self.assertEqual(self.watch(fw), ONE)

        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)

    def test_flag_present_at_start_is_applied_by_the_first_tick(self):
        cases = [(b"1", ONE), (b"0", ZERO), (b"7", {"1", "0"})]
        runs = [(self.start(flag=content, wait_main=False), content, expected) for content, expected in cases]
        for fw, content, expected in runs:
            with self.subTest(content=content):
                fw.main_window()
                fw.reads.wait_outcome_applied(timeout=h.START_DEADLINE)
                self.assertEqual(fw.enabled(), expected)
                # The file is only read, never written.
                with open(fw.flag_path(), "rb") as f:
                    self.assertEqual(f.read(), content)
        for fw, _content, _expected in runs:
            fw.send_signal(signal.SIGTERM)
            self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
