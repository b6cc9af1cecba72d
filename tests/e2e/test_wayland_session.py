"""flagwatch in a Wayland session without Xwayland: it runs on Wayland itself
and is a good Wayland program there. The compositor knows its windows by
the desktop entry's id and their titles; the reports are dialogs of the
program; a screen reader reads the buttons as they follow the file.

Runs inside scripts/wayland-session.sh --no-x11 (GNOME's mutter by default);
what the compositor was asked for is read from its own log."""

import os
import signal
import sys
import time
import unittest

import pyatspi

import fwharness as h
import waylandharness as wh


# A person acts about once a second.
USER_PACE = 1.0
XK_TAB = 0xff09
XK_SPACE = 0x0020
CLOSE_DEADLINE = 1.0


class WaylandSessionTest(wh.SessionChecks, h.FlagwatchTestCase):

    def setUp(self):
        super().setUp()
        wh.assert_wayland_session(self)
        self.assertNotIn("DISPLAY", os.environ, "a session without X11")

    def main_toplevel(self, log):
        return h.wait_until(lambda: log.toplevels_titled(h.MAIN_CAPTION), h.START_DEADLINE,
                            "the main window on the compositor")[0]

    def test_the_compositor_knows_the_window_by_the_desktop_entry(self):
        log = wh.CompositorLog()
        fw = self.start(flag=b"1", wait_main=False)
        fw.wait_enabled({"1"})
        main = self.main_toplevel(log)
        self.assertEqual(main.app_id, wh.APP_ID)
        # The outer size holds with the title bar that the window has here.
        # A compositor that draws the title bar itself does not say how high
        # it is, so the window's own geometry would not be its outer size.
        outer = (0, 0, h.FRAME_WIDTH, h.FRAME_HEIGHT)
        self.assertEqual(h.settled(lambda: self.main_toplevel(log).geometry, outer, 5), outer)
        # KWin draws every title bar itself, ours too; GNOME leaves it to the
        # program.
        if os.environ.get("XDG_CURRENT_DESKTOP") == "KDE":
            self.assertEqual(self.main_toplevel(log).decoration, "server", "KWin draws the title bar")
        else:
            self.assertNotEqual(self.main_toplevel(log).decoration, "server", "the program draws the title bar")
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)

    def test_buttons_follow_the_file_as_a_screen_reader_reads_them(self):
        fw = self.start(flag=b"x", wait_main=False)
        self.assertEqual(fw.enabled(), {"1", "0"})
        for flag, enabled in ((b"1", {"1"}), (b"0", {"0"}), (b"7", {"0"}), (b"1", {"1"})):
            with self.subTest(flag=flag):
                fw.write_flag(flag)
                fw.wait_enabled(enabled)
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)

    def test_reports_are_dialogs_of_the_program_stacked_and_bounded(self):
        log = wh.CompositorLog()
        fw = self.start(flag=None, wait_main=False)
        h.wait_until(lambda: fw.alert_count() >= 3, h.TICK_DEADLINE * 3, "three standing reports")
        h.hold_for(lambda: fw.alert_count() == 3, 2.5, "no fourth report while three stand")
        for alert in fw.alerts():
            self.assertEqual(fw.describe_alert(alert)[:3], ("flagwatch", ["File not found."], ["OK"]))
        main, *reports = log.toplevels()
        self.assertEqual([t.title for t in (main, *reports)], ["Form1"] + ["flagwatch"] * 3)
        # Each is a dialog of the main window, the newest the active one.
        self.assertEqual([r.parent for r in reports], [main] * 3)
        self.assertTrue(fw.describe_alert(fw.alerts()[-1])[3], "the newest report active")
        # Any of them can be answered first, the oldest here, as a screen
        # reader presses its OK: it goes, the others stay, and the next
        # failure takes its place.
        h.press(fw.ok_button_of(fw.alerts()[0]))
        made = h.wait_until(lambda: (lambda made: made if len(made) == 5 else None)(log.toplevels()),
                            2 * h.TICK_DEADLINE, lambda: "a report in the place of the oldest; the compositor "
                            "has %r, and %d report(s) stand" % (log.toplevels(), fw.alert_count()))
        self.assertEqual([t.gone for t in made], [False, True, False, False, False], "the oldest report alone gone")
        self.assertIs(made[4].parent, made[0])
        h.hold_for(lambda: fw.alert_count() == 3, 1.5, "no fourth report while three stand")
        self.assertTrue(fw.describe_alert(fw.alerts()[-1])[3], "the newest report active")
        fw.write_flag(b"0")
        fw.wait_enabled({"0"})
        wh.dismiss_reports(fw)
        fw.write_flag(b"1")
        fw.wait_enabled({"1"})
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)

    def pointer(self, log):
        # KWin has no such service, and draws every title bar itself: there
        # the close box is the compositor's, whose close already comes through.
        if os.environ.get("XDG_CURRENT_DESKTOP") != "GNOME":
            self.skipTest("the pointer is moved through mutter's remote desktop service")
        pointer = wh.RemotePointer(log)
        self.addCleanup(pointer.close)
        return pointer

    def client_area(self, fw, log):
        """The main window's surface, where its client area begins on it, and
        the close box of its title bar."""
        main = self.main_toplevel(log)
        _x, _y, width, height = h.extents(fw.main_accessible())
        return (main.wl_surface, wh.client_origin(main, (width, height)),
                wh.title_bar_close_box(main, (width, height)))

    def test_the_close_box_that_qt_draws_ends_it_while_reports_keep_coming(self):
        # GNOME leaves the title bar to the program, so Qt draws it and its
        # close box, whose click comes to the program as the toolkit's own
        # close of the window rather than the compositor's. With no reports
        # the click shows that it lands on the close box.
        for reports in (0, 3):
            with self.subTest(reports=reports):
                log = wh.CompositorLog()
                pointer = self.pointer(log)
                # No Name.dat where it starts: a report every second, up to three.
                fw = self.start(flag=b"1" if reports == 0 else None, wait_main=False)
                if reports:
                    h.wait_until(lambda: fw.alert_count() >= reports, reports * h.TICK_DEADLINE,
                                 "%d standing reports" % reports)
                else:
                    fw.wait_enabled({"1"})
                surface, _client, close_box = self.client_area(fw, log)
                time.sleep(USER_PACE)
                pointer.click_on(surface, *close_box)
                closed = time.monotonic()
                self.assertEqual(fw.wait_exit(CLOSE_DEADLINE), 0, "exit code after a click on the close box, "
                                 "%d report(s) standing" % reports)
                sys.stderr.write("timing: Wayland, %d report(s): %.3f s from the click to the end\n"
                                 % (reports, time.monotonic() - closed))

    def test_the_main_window_takes_no_input_while_reports_stand(self):
        log = wh.CompositorLog()
        pointer = self.pointer(log)
        fw = self.start(flag=None, wait_main=False)
        h.wait_until(lambda: fw.alert_count() >= 3, 3 * h.TICK_DEADLINE, "three standing reports")
        surface, client, _close_box = self.client_area(fw, log)
        # A button that took the click would show itself pressed while the
        # mouse button is held down on it.
        button = fw.buttons()["0"]
        bx, by, bw, bh = h.extents(button)
        mx, my, _mw, _mh = h.extents(fw.main_accessible())
        time.sleep(USER_PACE)
        pointer.move_to(surface, client[0] + bx - mx + bw // 2, client[1] + by - my + bh // 2)
        pointer.press()
        try:
            h.hold_for(lambda: not button.getState().contains(pyatspi.STATE_PRESSED) and fw.alert_count() == 3,
                       USER_PACE, "the main window's button taking a click while reports stand")
        finally:
            pointer.release()
        # Nor keys, though the click made the main window the active one:
        # Tab would move the focus to a button, and space would press it.
        for keysym, key in ((XK_TAB, "Tab"), (XK_SPACE, "space")):
            pointer.type_key(keysym)
            h.hold_for(lambda: fw.focused_button() is None and fw.alert_count() == 3
                       and not any(b.getState().contains(pyatspi.STATE_PRESSED) for b in fw.buttons().values()),
                       0.3, "the main window taking %s while reports stand" % key)
        # Nor a screen reader's press or focus move, which are no input
        # events.
        buttons = fw.buttons()
        h.press(buttons["1"])
        h.grab_focus(buttons["0"])
        h.hold_for(lambda: fw.focused_button() is None and fw.alert_count() == 3, 0.6,
                   "the main window taking a screen reader's action while reports stand")
        # The buttons still show their true states, both enabled.
        self.assertEqual(fw.enabled(), {"1", "0"})

        # Once the reports are answered, the main window takes clicks again.
        fw.write_flag(b"x")
        wh.dismiss_reports(fw)
        time.sleep(USER_PACE)
        pointer.press()
        try:
            h.wait_until(lambda: button.getState().contains(pyatspi.STATE_PRESSED), USER_PACE + 1,
                         "the main window's button to take a click once the reports are answered")
        finally:
            pointer.release()
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)

    def test_started_from_its_desktop_entry(self):
        log = wh.CompositorLog()
        fw, install = self.start_from_desktop_entry()
        # A dock matches the window to the entry by its application id.
        self.assertEqual(self.main_toplevel(log).app_id + ".desktop",
                         os.path.basename(install.desktop_entry_path(wh.APP_ID)))
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
