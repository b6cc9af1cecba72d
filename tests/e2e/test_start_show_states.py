"""The show state that a launcher asks for: maximised, or minimised with only
an iconified window until the user restores it. flagwatch-start-maximized and
flagwatch-start-minimized are flagwatch as such a launcher starts it."""

import signal
import unittest

import fwharness as h

MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
HIDDEN = "_NET_WM_STATE_HIDDEN"


class StartShowStateTest(h.FlagwatchTestCase):

    def test_start_maximized(self):
        fw = self.start("flagwatch-start-maximized", flag=b"x")
        window = fw.main_window()
        fw.wait_main_active()
        self.assertEqual(h.window_name(window), "Form1")
        self.assertEqual(h.settled(lambda: MAXIMIZED <= h.net_wm_state(window), True, 5), True,
                         "_NET_WM_STATE %s" % sorted(h.net_wm_state(window)))
        self.assertNotIn(HIDDEN, h.net_wm_state(window))
        self.assertEqual(h.wm_state(window), "Normal")
        g = h.client_geometry(window)
        self.assertGreater(g["width"], h.FRAME_WIDTH, "a maximised window fills the screen's width")
        fw.wait_focus("1")
        self.assertEqual(fw.enabled(), {"1", "0"})
        fw.write_flag(b"0")
        self.assertEqual(fw.enabled(), {"0"})
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_start_minimized_then_restore(self):
        cases = [
            # how the user restores the window
            ("windowactivate", lambda w: h.xdotool("windowactivate", w, check=False)),
            ("windowmap", lambda w: h.xdotool("windowmap", w, check=False)),
        ]
        for how, restore in cases:
            with self.subTest(restored_with=how):
                fw = self.start("flagwatch-start-minimized", flag=b"x", wait_main=False)
                window = fw.main_window(only_visible=False)

                def only_iconified():
                    return (h.wm_state(window) == "Iconic" and HIDDEN in h.net_wm_state(window)
                            and h.client_geometry(window)["map_state"] == "IsUnMapped"
                            and h.search_windows(pid=fw.pid) == [])

                self.assertEqual(h.settled(only_iconified, True, 5), True,
                                 "only an iconified window (WM_STATE %s, _NET_WM_STATE %s)"
                                 % (h.wm_state(window), sorted(h.net_wm_state(window))))
                self.assertEqual(h.window_name(window), "Form1")
                # Ticks run while it is minimised.
                fw.write_flag(b"0", observe=lambda: self.assertTrue(only_iconified(), "it stays iconified"))
                self.assertEqual(fw.enabled(), {"0"})
                self.assertTrue(only_iconified(), "it stays iconified")

                restore(window)
                h.wait_until(lambda: h.wm_state(window) == "Normal" and h.search_windows(pid=fw.pid) == [window],
                             5, "the main window to be shown")
                state = h.net_wm_state(window)
                self.assertFalse(state & (MAXIMIZED | {HIDDEN}), "normal state, not %s" % sorted(state))
                expected = (h.FRAME_LEFT, h.FRAME_TOP, h.FRAME_WIDTH, h.FRAME_HEIGHT)
                self.assertEqual(h.settled(lambda: h.outer_frame(window), expected, 5), expected,
                                 "outer frame after restoring")
                h.activate(window)
                fw.wait_main_active(timeout=5)
                # Button1 was disabled before the window was ever active, so the
                # enabled one takes the focus.
                fw.wait_focus("0")
                h.key("alt+F4")
                self.assertEndsWith(fw, 0)
                fw.cleanup()

    def test_start_minimized_reports_failures(self):
        fw = self.start("flagwatch-start-minimized", flag=None, wait_main=False)
        window = fw.main_window(only_visible=False)
        alert = h.wait_until(lambda: (fw.alerts() or [None])[0], h.START_DEADLINE, "a report while minimised")
        caption, labels, buttons, _active = fw.describe_alert(alert)
        self.assertEqual((caption, labels, buttons), ("flagwatch-start-minimized", ["File not found."], ["OK"]))
        reports = h.wait_until(fw.report_windows, 5, "the report's X window to show")
        self.assertEqual(h.window_name(reports[0]), "flagwatch-start-minimized")
        self.assertEqual(h.wm_state(window), "Iconic", "the main window stays minimised")
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
