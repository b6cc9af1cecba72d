"""flagwatch in a Wayland session that has Xwayland beside it, as GNOME and
KDE Plasma start one, with Qt's Wayland plugin installed: it runs through X11,
so its window keeps its place, its outer size, its class and the
compositor's own title bar.

Runs inside scripts/wayland-session.sh (GNOME's mutter by default)."""

import os
import signal
import sys
import time
import unittest

import fwharness as h
import waylandharness as wh

OUTER = (h.FRAME_LEFT, h.FRAME_TOP, h.FRAME_WIDTH, h.FRAME_HEIGHT)
# A person acts about once a second.
USER_PACE = 1.0
CLOSE_DEADLINE = 1.0


class XwaylandSessionTest(wh.SessionChecks, h.FlagwatchTestCase):

    def setUp(self):
        super().setUp()
        wh.assert_wayland_session(self)
        self.assertEqual(wh.x_server_program(), "Xwayland", "the session's X server")

    def test_the_window_is_an_x11_window_where_the_description_puts_it(self):
        log = wh.CompositorLog()
        fw = self.start(flag=b"1")
        window = fw.main_window()
        self.assertEqual(h.wm_class(window), ("flagwatch", "TForm1"))
        # The compositor frames it: a title bar of its own, none drawn by Qt.
        extents = h.wait_until(lambda: h.frame_extents(window), 5, "the compositor's frame extents")
        self.assertGreater(extents[2], 0, "the title bar's height in %s" % (extents,))
        self.assertEqual(h.settled(lambda: h.outer_frame(window), OUTER, 5), OUTER)
        fw.wait_enabled({"1"})
        self.assertEqual(log.toplevels_titled(h.MAIN_CAPTION), [], "a Wayland window of its own")

    def test_buttons_follow_the_file_and_reports_stand_while_ticks_go_on(self):
        fw = self.start(flag=b"1")
        fw.wait_enabled({"1"})
        fw.write_flag(b"0")
        fw.wait_enabled({"0"})
        fw.remove_flag()
        report = h.wait_until(fw.alerts, h.TICK_DEADLINE, "a report of the missing file")[0]
        self.assertEqual(fw.describe_alert(report)[:3], ("flagwatch", ["File not found."], ["OK"]))
        # The next ticks read the file that comes back, under the report.
        fw.write_flag(b"1")
        fw.wait_enabled({"1"})
        self.assertGreaterEqual(fw.alert_count(), 1, "the report still stands")
        wh.dismiss_reports(fw)
        # The compositor's close, as its close box and its Alt+F4 ask for it.
        h.run("wmctrl", "-i", "-c", hex(fw.main_window()))
        self.assertEndsWith(fw, 0)

    def test_the_compositors_close_ends_it_while_reports_keep_coming(self):
        # No Name.dat where it starts: a report every second, up to three.
        # A person, acting about once a second, closes the main window; the
        # compositor asks the program as for its close box and its Alt+F4.
        fw = self.start(flag=None)
        h.wait_until(lambda: fw.alert_count() >= 3, 3 * h.TICK_DEADLINE, "three standing reports")
        time.sleep(USER_PACE)
        closed = time.monotonic()
        h.close_window(fw.main_window())
        self.assertEqual(fw.wait_exit(CLOSE_DEADLINE), 0, "exit code after the compositor's close, three reports "
                         "standing")
        sys.stderr.write("timing: Xwayland, three reports: %.3f s from the close to the end\n"
                         % (time.monotonic() - closed))

    def test_the_users_own_choice_of_platform_stands(self):
        log = wh.CompositorLog()
        os.environ["QT_QPA_PLATFORM"] = "wayland"
        self.addCleanup(os.environ.pop, "QT_QPA_PLATFORM")
        fw = self.start(flag=b"0", wait_main=False)
        fw.wait_enabled({"0"})
        main = h.wait_until(lambda: log.toplevels_titled(h.MAIN_CAPTION), 5, "a Wayland window")[0]
        self.assertEqual(main.app_id, wh.APP_ID)
        self.assertEqual(h.search_windows(pid=fw.pid, only_visible=False), [], "X windows")
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)

    def test_started_from_its_desktop_entry(self):
        fw, install = self.start_from_desktop_entry()
        # A dock matches the window to the entry by its class.
        self.assertEqual(h.wm_class(fw.main_window())[1], install.desktop_entry(wh.APP_ID)["StartupWMClass"])
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
