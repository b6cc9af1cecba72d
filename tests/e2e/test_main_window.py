"""The main window as the window manager, other programs and the accessibility
tree see it at the design density: place, size, caption, class, icon, the two
buttons, and the scroll bars that a too small client area brings."""

import signal
import unittest

import fwharness as h


class MainWindowTest(h.FlagwatchTestCase):

    def test_window_as_laid_out(self):
        # A neutral flag keeps both buttons enabled and no report in the way.
        fw = self.start(flag=b"x")
        window = fw.main_window()
        fw.wait_main_active()

        with self.subTest("outer frame at (86, 201), 696 x 480 frame included"):
            expected = (h.FRAME_LEFT, h.FRAME_TOP, h.FRAME_WIDTH, h.FRAME_HEIGHT)
            self.assertEqual(h.settled(lambda: h.outer_frame(window), expected, 5), expected,
                             "outer frame (left, top, width, height) from xwininfo and _NET_FRAME_EXTENTS")

        with self.subTest("normal state"):
            self.assertEqual(h.wm_state(window), "Normal")
            self.assertFalse({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                              "_NET_WM_STATE_HIDDEN"} & h.net_wm_state(window))

        with self.subTest("caption and class"):
            self.assertEqual(h.window_name(window), "Form1")
            self.assertEqual(h.wm_class(window), ("flagwatch", "TForm1"))
            self.assertEqual(h.net_wm_icon_name(window), "flagwatch")

        with self.subTest("one 32 x 32 icon"):
            self.assertEqual(h.icon_sizes(window), [(32, 32)])

        with self.subTest("a screen reader meets a frame named 'Form1'"):
            main = fw.main_accessible()
            self.assertEqual((h.role(main), h.name(main)), (h.pyatspi.ROLE_FRAME, h.MAIN_CAPTION))

        with self.subTest("the accessibility tree and the window manager agree on the client area"):
            g = h.client_geometry(window)
            self.assertEqual(fw.client_origin(), (g["x"], g["y"]))

        with self.subTest("buttons '1' and '0' where the form places them"):
            self.assertEqual(fw.button_bounds(), h.DESIGN_BUTTONS,
                             "button (left, top, width, height) relative to the client area")

        with self.subTest("both buttons enabled, Button1 focused, no scroll bar"):
            self.assertButtons(fw, {"1", "0"}, focused="1")
            self.assertEqual(fw.scroll_bars(), set())

        with self.subTest("nothing else on screen"):
            self.assertEqual(fw.report_windows(), [])
            self.assertEqual(fw.alert_count(), 0)

        h.activate(window)
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_scroll_bars_follow_the_client_size(self):
        fw = self.start(flag=b"x")
        window = fw.main_window()
        fw.wait_main_active()
        opened = h.client_geometry(window)
        right = max(l + w for l, _t, w, _h in h.DESIGN_BUTTONS.values())    # 387
        bottom = max(t + hh for _l, t, _w, hh in h.DESIGN_BUTTONS.values())  # 153

        cases = [
            # client width, client height, scroll bars that show
            (right - 1, 400, {"horizontal"}),
            (right, 400, set()),
            (600, bottom - 1, {"vertical"}),
            (600, bottom, set()),
            (right - 60, bottom - 40, {"horizontal", "vertical"}),
            (right + 1, bottom + 1, set()),
            (right - 1, 400, {"horizontal"}),
            (opened["width"], opened["height"], set()),
        ]
        for width, height, bars in cases:
            with self.subTest(client=(width, height)):
                h.xdotool("windowsize", window, width, height)
                h.wait_until(lambda: (h.client_geometry(window)["width"], h.client_geometry(window)["height"])
                             == (width, height), 5, "the client area to become %dx%d" % (width, height))
                self.assertEqual(h.settled(fw.scroll_bars, bars, 3), bars,
                                 "scroll bars showing with a %dx%d client area" % (width, height))
        # Resizing never changes the buttons' states.
        self.assertButtons(fw, {"1", "0"})
        fw.send_signal(signal.SIGTERM)
        self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
