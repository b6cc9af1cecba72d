"""The main window on a screen denser or sparser than the design's 96 pixels
per inch.

This script runs in a session whose Xft.dpi is set (see CMakeLists.txt). The
form's font then grows or shrinks with the density, the text height of "0" is
measured in that font, and the buttons are scaled at their edges by that
height over the design's 13. The window's own place and size are never scaled.

Which text height the program measured is not visible from outside, so it is
recovered from the buttons: exactly one text height must reproduce all eight
numbers of the two buttons under the edge scaling rule, and it must fit the
scaled font."""

import math
import re
import unittest

import fwharness as h


def screen_density():
    """Xft.dpi as the X resources give it to every program of the session."""
    m = re.search(r"^Xft\.dpi:\s*(\d+)", h.run("xrdb", "-query", check=False), re.M)
    return int(m.group(1)) if m else None


def sign(value):
    return (value > 0) - (value < 0)


class ScreenDensityTest(h.FlagwatchTestCase):

    def test_font_and_buttons_follow_the_density(self):
        density = screen_density()
        self.assertIsNotNone(density, "this test runs in a session with Xft.dpi set")
        self.assertNotEqual(density, h.DESIGN_DENSITY, "this test is about a screen of another density")
        # The font height follows the density, rounded half away from zero.
        font_pixels = -h.round_half_away(h.DESIGN_FONT_HEIGHT * density, h.DESIGN_DENSITY)

        fw = self.start(flag=b"x")
        window = fw.main_window()
        fw.wait_main_active()

        with self.subTest("the window's place and size are not scaled"):
            expected = (h.FRAME_LEFT, h.FRAME_TOP, h.FRAME_WIDTH, h.FRAME_HEIGHT)
            self.assertEqual(h.settled(lambda: h.outer_frame(window), expected, 5), expected)

        bounds = fw.button_bounds()
        matching = [t for t in range(1, 200)
                    if all(h.scaled_bounds(h.DESIGN_BUTTONS[c], t) == bounds[c] for c in ("1", "0"))]
        with self.subTest("the buttons are scaled at their edges by one text height", bounds=bounds):
            self.assertEqual(len(matching), 1,
                             "text heights that give the buttons %r under the edge scaling rule: %r"
                             % (bounds, matching))
        if len(matching) != 1:
            return
        text_height = matching[0]

        with self.subTest("that text height is the scaled font's", text_height=text_height, font=font_pixels):
            # A font whose characters are N pixels high, internal leading
            # excluded, has a text height of at least N; nothing plausible
            # goes beyond half as much again.
            self.assertGreaterEqual(text_height, font_pixels)
            self.assertLessEqual(text_height, math.ceil(font_pixels * 1.5))
            self.assertEqual(sign(text_height - h.DESIGN_TEXT_HEIGHT), sign(density - h.DESIGN_DENSITY),
                             "the text grows or shrinks as the font does")

        with self.subTest("the captions are drawn in the scaled font"):
            # The ink of the caption "0": a digit is well over half the
            # character height of its font, and no taller than the text.
            h.move_mouse_away()
            x, y, w, hh = h.extents(fw.buttons()["0"])
            rows = h.dark_rows_in((x + 3, y + 3, w - 6, hh - 6))
            self.assertTrue(rows, "the caption of button '0' shows")
            ink = rows[-1] - rows[0] + 1
            self.assertGreaterEqual(ink, math.ceil(font_pixels * 0.6), "ink height of the caption '0'")
            self.assertLessEqual(ink, text_height, "ink height of the caption '0'")

        with self.subTest("the scaled edges decide the scroll bars"):
            right = max(l + w for l, _t, w, _h in bounds.values())
            bottom = max(t + hh for _l, t, _w, hh in bounds.values())
            for width, height, bars in [(right - 1, bottom + 100, {"horizontal"}),
                                        (right, bottom + 100, set()),
                                        (right + 100, bottom - 1, {"vertical"}),
                                        (right + 100, bottom, set())]:
                h.xdotool("windowsize", window, width, height)
                h.wait_until(lambda: (h.client_geometry(window)["width"], h.client_geometry(window)["height"])
                             == (width, height), 5, "the client area to become %dx%d" % (width, height))
                self.assertEqual(h.settled(fw.scroll_bars, bars, 3), bars,
                                 "scroll bars with a %dx%d client area" % (width, height))

        h.activate(window)
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
