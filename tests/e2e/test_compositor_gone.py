"""The compositor goes away under flagwatch, as when the session ends under
it or the compositor crashes: flagwatch ends with exit code 0, neither
hanging nor crashing, also with a report standing, and whatever the user's
logging rules (QT_LOGGING_RULES, as the test is given it) hide.

With FLAGWATCH_HAND_OVER_CONNECTION=1, flagwatch is started with a
connection to the compositor handed over in WAYLAND_SOCKET, as a compositor
starts a program itself; that takes a session without Xwayland, where
flagwatch runs on Wayland.

Ends the session's compositor, so it runs alone in a session of its own
(scripts/wayland-session.sh, with or without Xwayland)."""

import os
import unittest

import fwharness as h
import waylandharness as wh


class CompositorGoneTest(h.FlagwatchTestCase):

    def test_the_program_ends_with_its_display(self):
        wh.assert_wayland_session(self)
        launch = {}
        if os.environ.get("FLAGWATCH_HAND_OVER_CONNECTION") == "1":
            self.assertNotIn("DISPLAY", os.environ, "a session without X11")
            connection = wh.HandedOverConnection()
            self.addCleanup(connection.close)
            launch = {"launch": connection}
        fw = self.start(flag=None, wait_main=False, **launch)
        h.wait_until(fw.alerts, h.START_DEADLINE, "a standing report")
        wh.end_compositor()
        self.assertEqual(fw.wait_exit(), 0, "the exit code; the program said %r" % (fw.output(),))
        self.assertEqual(fw.output(), (b"", b""), "what the program said on its way out")


if __name__ == "__main__":
    unittest.main()
