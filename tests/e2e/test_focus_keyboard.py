"""Keyboard focus and keyboard and mouse input in the main window.

The focus is read from the accessibility tree (the "focused" state of the
buttons) while the main window is the active window; "None" stands for the
focus on the window itself, with no button holding it. Keys are real key
presses on the X server's keyboard.

With both buttons enabled, every focus move toggles between the two, so a key
that must move nothing is followed by a Tab: the focus must land on the other
button and stay there, which it would not if the key had moved it already."""

import unittest

import fwharness as h

HOLD = 0.4  # how long a key that must change nothing is watched


class FocusKeyboardTest(h.FlagwatchTestCase):

    def start_active(self, flag):
        fw = self.start(flag=flag)
        fw.wait_main_active()
        return fw

    def assertActiveWithFocus(self, fw, focused, enabled=None):
        self.assertTrue(fw.main_accessible_active(), "the main window is active")
        self.assertEqual(h.active_window(), fw.main_window(), "the main window is the active X window")
        fw.wait_focus(focused)
        if enabled is not None:
            self.assertEqual(fw.enabled(), set(enabled))

    def assertKeyChangesNothing(self, fw, keys, focused, enabled):
        h.key(*keys)
        h.hold_for(lambda: fw.focused_button() == focused and fw.enabled() == set(enabled), HOLD,
                   "%s changed the focus or the buttons" % " ".join(keys))

    def test_first_show_focuses_button1(self):
        fw = self.start_active(b"x")
        self.assertActiveWithFocus(fw, "1", enabled={"1", "0"})
        # Ticks that read no flag leave the focus where it is.
        fw.reads.wait_reads_of_current(2)
        self.assertActiveWithFocus(fw, "1", enabled={"1", "0"})
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_keys_with_both_buttons_enabled(self):
        fw = self.start_active(b"x")
        self.assertActiveWithFocus(fw, "1", enabled={"1", "0"})
        moves = [
            # key, the focused button afterwards (from "1", each move toggles)
            ("Tab", "0"), ("Tab", "1"),                # forwards, wrapping around
            ("shift+Tab", "0"), ("shift+Tab", "1"),    # backwards, wrapping around
            ("Right", "0"), ("Right", "1"),
            ("Down", "0"), ("Down", "1"),
            ("Left", "0"), ("Left", "1"),
            ("Up", "0"), ("Up", "1"),
            ("Right", "0"), ("Left", "1"),
            ("Down", "0"), ("Up", "1"),
        ]
        for keys, expected in moves:
            with self.subTest(key=keys, expected=expected):
                h.key(keys)
                fw.wait_focus(expected)
                self.assertEqual(fw.enabled(), {"1", "0"})

        still = ["ctrl+Tab", "ctrl+shift+Tab", "alt+Right", "alt+Left", "alt+Up", "alt+Down",
                 "Escape", "Return", "space", "KP_Enter"]
        for start in ("1", "0"):
            for keys in still:
                with self.subTest(key=keys, focused=start):
                    if fw.focused_button() != start:
                        h.key("Tab")
                        fw.wait_focus(start)
                    other = "0" if start == "1" else "1"
                    h.key(keys, "Tab")
                    # Had the key moved the focus, the Tab would bring it back:
                    # the focus must come to the other button and stay there.
                    fw.wait_focus(other)
                    h.hold_for(lambda: fw.focused_button() == other, HOLD,
                               "%s moved the focus: the Tab after it brought it back" % keys)
                    self.assertEqual(fw.enabled(), {"1", "0"})
                    self.assertEqual(fw.alert_count(), 0)
                    self.assertEqual(fw.report_windows(), [])
                    self.assertTrue(fw.alive())
        self.assertActiveWithFocus(fw, fw.focused_button(), enabled={"1", "0"})
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_focus_after_a_tick_disables_the_focused_button(self):
        fw = self.start_active(b"x")
        self.assertActiveWithFocus(fw, "1", enabled={"1", "0"})

        # The first "0": Button1, focused, is disabled; the focus goes to the
        # window itself and the newly enabled "0" does not take it.
        fw.write_flag(b"0")
        self.assertActiveWithFocus(fw, None, enabled={"0"})
        fw.reads.wait_reads_of_current(2)
        self.assertActiveWithFocus(fw, None, enabled={"0"})

        for keys in ["Right", "Down", "Left", "Up", "ctrl+Tab", "alt+Right", "Return", "space"]:
            with self.subTest("no button focused", key=keys):
                self.assertKeyChangesNothing(fw, [keys], None, {"0"})

        with self.subTest("Tab focuses the enabled button"):
            h.key("Tab")
            self.assertActiveWithFocus(fw, "0", enabled={"0"})
        for keys in ["Right", "Down", "Left", "Up", "Tab", "shift+Tab"]:
            with self.subTest("one button enabled and focused", key=keys):
                self.assertKeyChangesNothing(fw, [keys], "0", {"0"})

        with self.subTest("0 to 1 while '0' is focused"):
            # Button1 is enabled first, then the focused Button2 disabled: the
            # focus goes to the window itself, not to Button1.
            fw.write_flag(b"1")
            self.assertActiveWithFocus(fw, None, enabled={"1"})
            for keys in ["Left", "Up", "Right", "Down"]:
                self.assertKeyChangesNothing(fw, [keys], None, {"1"})

        with self.subTest("Shift+Tab focuses the enabled button"):
            h.key("shift+Tab")
            self.assertActiveWithFocus(fw, "1", enabled={"1"})

        with self.subTest("1 to 0 while '1' is focused"):
            fw.write_flag(b"0")
            self.assertActiveWithFocus(fw, None, enabled={"0"})
            h.key("shift+Tab")
            self.assertActiveWithFocus(fw, "0", enabled={"0"})

        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_mouse_and_press_change_nothing_but_the_focus(self):
        fw = self.start_active(b"x")
        self.assertActiveWithFocus(fw, "1", enabled={"1", "0"})
        steps = [
            # action, argument, focused afterwards, enabled afterwards
            ("click", "0", "0", {"1", "0"}),          # a click focuses the enabled button
            ("keys", "Return", "0", {"1", "0"}),      # pressing it does nothing
            ("keys", "space", "0", {"1", "0"}),
            ("click", "1", "1", {"1", "0"}),
            ("click", "1", "1", {"1", "0"}),
            ("flag", b"1", "1", {"1"}),               # the focused button stays enabled
            ("click", "0", "1", {"1"}),               # a disabled button ignores the mouse
            ("keys", "space", "1", {"1"}),
            ("flag", b"0", None, {"0"}),
            ("click", "1", None, {"0"}),
            ("click", "0", "0", {"0"}),
            ("keys", "Return", "0", {"0"}),
            ("keys", "space", "0", {"0"}),
            ("keys", "Escape", "0", {"0"}),
        ]
        for action, argument, focused, enabled in steps:
            with self.subTest(action=action, argument=argument):
                if action == "click":
                    h.click_at(*fw.button_center(argument))
                elif action == "keys":
                    h.key(argument)
                else:
                    fw.write_flag(argument)
                if (action == "click" and argument in enabled) or action == "flag":
                    self.assertActiveWithFocus(fw, focused, enabled)
                else:
                    h.hold_for(lambda: fw.focused_button() == focused and fw.enabled() == enabled, HOLD,
                               "the focus or the buttons changed")
                self.assertTrue(fw.main_accessible_active())
                self.assertEqual(fw.alert_count(), 0)
                self.assertEqual(fw.report_windows(), [])
        # A tick after all that: the states are still the flag's.
        fw.reads.wait_reads_of_current(2)
        self.assertActiveWithFocus(fw, "0", enabled={"0"})
        h.move_mouse_away()
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_reactivation_gives_the_focus_to_the_enabled_button(self):
        fw = self.start_active(b"x")
        main = fw.main_window()
        other = self.other_window()
        # The other program's window took the activation when it appeared.
        h.activate(main)
        fw.wait_main_active()
        self.assertActiveWithFocus(fw, "1", enabled={"1", "0"})

        def reactivate():
            other.activate()
            h.wait_until(lambda: not fw.main_accessible_active(), 5, "the main window to be inactive")
            h.activate(main)
            fw.wait_main_active()

        with self.subTest("the focused button is disabled while the window is inactive"):
            other.activate()
            h.wait_until(lambda: not fw.main_accessible_active(), 5, "the main window to be inactive")
            fw.write_flag(b"0")
            self.assertEqual(fw.enabled(), {"0"})
            h.activate(main)
            fw.wait_main_active()
            self.assertActiveWithFocus(fw, "0", enabled={"0"})

        with self.subTest("the window itself is focused when it is deactivated"):
            fw.write_flag(b"1")
            self.assertActiveWithFocus(fw, None, enabled={"1"})
            reactivate()
            self.assertActiveWithFocus(fw, "1", enabled={"1"})

        with self.subTest("a focused button keeps the focus"):
            reactivate()
            self.assertActiveWithFocus(fw, "1", enabled={"1"})

        h.key("alt+F4")
        self.assertEndsWith(fw, 0)


if __name__ == "__main__":
    unittest.main()
