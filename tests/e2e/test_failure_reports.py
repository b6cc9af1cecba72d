"""Failure reports: a tick that cannot read Name.dat shows a message box,
captioned with the application title, while polling goes on.

The application title comes from the program file's name: cut at its first
dot, every character after the first in lower case. The main window's caption
stays "Form1" whatever the file is called. At most three reports stand at
once; a failure while three stand is not shown at all. Reports are answered
newest first, each OK bringing back the one below as the active window."""

import signal
import sys
import time
import unittest

import fwharness as h

MISSING = "File not found."
# A person acts about once a second.
USER_PACE = 1.0
# The close ends the program at once; the deadline leaves room for a
# loaded machine.
CLOSE_DEADLINE = 1.0


class FailureReportTest(h.FlagwatchTestCase):

    def assertFileNotFoundReport(self, fw, alert, title):
        caption, labels, buttons, _active = fw.describe_alert(alert)
        self.assertEqual(caption, title, "report caption")
        self.assertEqual(labels, [MISSING], "report text")
        self.assertEqual(buttons, ["OK"], "report buttons")
        self.assertEqual(fw.icon_shown(alert), "stop", "the report's icon")

    def test_report_caption_is_the_program_file_title(self):
        cases = [
            # program file name, application title
            ("FLAG.WATCH", "Flag"),
            (None, "flagwatch"),               # the executable as built
            ("WatchDog.Tool.bin", "Watchdog"),
            ("x.y", "x"),
        ]
        runs = [(self.start(flag=None, program_name=file_name, wait_main=False), title)
                for file_name, title in cases]
        for fw, title in runs:
            with self.subTest(program=fw.program_file_name):
                main = fw.main_window()
                self.assertEqual(h.window_name(main), "Form1", "the main window's caption")
                self.assertEqual(h.wm_class(main), (title, "TForm1"))
                self.assertEqual(h.net_wm_icon_name(main), title)
                h.wait_until(lambda: fw.alert_count() >= 1, h.TICK_DEADLINE + 2,
                             "a report about one tick after the main window showed")
                self.assertFileNotFoundReport(fw, fw.alerts()[0], title)
                reports = h.wait_until(fw.report_windows, 5, "the report's X window")
                self.assertEqual({h.window_name(w) for w in reports}, {title}, "X caption of the reports")
                self.assertIn("_NET_WM_STATE_MODAL", h.net_wm_state(reports[0]))
                # The main window's caption is still its own.
                self.assertEqual(h.window_name(main), "Form1")
        for fw, _title in runs:
            fw.send_signal(signal.SIGTERM)
        for fw, _title in runs:
            with self.subTest("ends with 0 on SIGTERM while reports stand", program=fw.program_file_name):
                self.assertEndsWith(fw, 0)

    def test_report_is_wide_enough_for_its_caption(self):
        # The title bar holds the window's icon and its three buttons beside
        # the caption, each about as wide as the title bar is high.
        for program_name in (None, "FlagWatcherOfTheTeamRoom.bin"):
            fw = self.start(flag=None, program_name=program_name)
            with self.subTest(program=fw.program_file_name):
                report = h.wait_until(fw.report_windows, h.TICK_DEADLINE + 2, "a report's X window")[0]
                caption = h.window_name(report)
                frame = h.wait_until(lambda: h.outer_frame(report), 5, "the report's frame")
                title_bar = h.frame_extents(report)[2]
                font = h.title_font()
                caption_width = h.text_width(caption, font)
                self.assertGreaterEqual(frame[2], caption_width + 4 * title_bar,
                                        "a %d px wide box for the caption %r, %d px in %s" %
                                        (frame[2], caption, caption_width, font))
            fw.send_signal(signal.SIGTERM)
            self.assertEndsWith(fw, 0)

    def test_reports_stack_up_to_three_and_unwind_newest_first(self):
        fw = self.start(flag=None)
        main = fw.main_window()
        order = []  # the reports' accessibility paths, oldest first

        def note_new_reports():
            for alert in fw.alerts():
                if alert.path not in order:
                    order.append(alert.path)
            return len(fw.alerts())

        for count in (1, 2, 3):
            with self.subTest("report number %d" % count):
                h.wait_until(lambda: note_new_reports() >= count, h.TICK_DEADLINE,
                             "%d standing report(s)" % count)
                self.assertLessEqual(fw.alert_count(), 3)
                # The newest report becomes the active window.
                newest = h.wait_until(lambda: note_new_reports() and newest_if_active(fw, order), 5,
                                      lambda: "the newest report to be active (reports in order of appearance: %s;"
                                      " standing now: %s)" % (order, alert_paths_and_activity(fw)))
                self.assertFileNotFoundReport(fw, newest, "flagwatch")
                self.assertFalse(fw.main_accessible_active(), "the main window is not active")
                self.assertNotEqual(h.active_window(), main)
                # The buttons show their real states while reports stand.
                self.assertEqual(fw.enabled(), {"1", "0"})

        with self.subTest("never more than three, while the file stays missing"):
            h.hold_for(lambda: note_new_reports() <= 3 and len(fw.report_windows()) <= 3, 3.0,
                       "more than three reports stand")
            self.assertEqual(fw.alert_count(), 3)
            self.assertEqual(len(order), 3, "no report came and went")

        with self.subTest("the main window takes no input while reports stand"):
            h.click_at(*fw.button_center("0"))
            h.key("Tab")
            h.hold_for(lambda: fw.focused_button() is None and not fw.main_accessible_active()
                       and fw.alert_count() == 3, 0.6, "the main window took input")
            h.move_mouse_away()
            h.wait_until(lambda: note_new_reports() and newest_if_active(fw, order), 5,
                         "the newest report to be active")

        with self.subTest("nor a screen reader's press or focus move"):
            buttons = fw.buttons()
            h.press(buttons["1"])
            h.grab_focus(buttons["0"])
            h.hold_for(lambda: fw.focused_button() is None and not fw.main_accessible_active()
                       and newest_if_active(fw, order) and fw.alert_count() == 3, 0.6,
                       "the main window took a screen reader's action")

        with self.subTest("a flag file created while reports stand is applied"):
            fw.write_flag(b"0")
            self.assertEqual(fw.enabled(), {"0"})
            self.assertEqual(fw.alert_count(), 3, "the reports still stand")
            fw.write_flag(b"1")
            self.assertEqual(fw.enabled(), {"1"})
            fw.write_flag(b"0")
            self.assertEqual(fw.enabled(), {"0"})

        answers = [
            # how the newest report is answered
            ("Enter", lambda alert: h.key("Return")),
            ("a click on OK", lambda alert: h.click_at(*center(fw.ok_button_of(alert)))),
            ("Escape", lambda alert: h.key("Escape")),
        ]
        for how, answer in answers:
            with self.subTest("answered with %s" % how):
                before = fw.alert_count()
                newest = fw.active_alert()
                self.assertIsNotNone(newest, "one report is active")
                self.assertEqual(newest.path, order[before - 1], "the newest report is the active one")
                answer(newest)
                h.wait_until(lambda: fw.alert_count() == before - 1, 5, "the report to go")
                remaining = [a.path for a in fw.alerts()]
                self.assertEqual(remaining, order[:before - 1], "the newest report went, the older ones stand")
                if remaining:
                    h.wait_until(lambda: fw.active_alert() is not None
                                 and fw.active_alert().path == order[before - 2], 5,
                                 "the report below to be active again")
        h.move_mouse_away()

        with self.subTest("after the last OK the main window is active again"):
            fw.wait_main_active(timeout=5)
            # Button1 was disabled while the window was inactive, so the
            # enabled button takes the focus on this activation.
            fw.wait_focus("0")
            self.assertEqual(fw.enabled(), {"0"})

        with self.subTest("failures dropped while three stood are not shown later"):
            fw.reads.wait_reads_of_current(2)
            h.hold_for(lambda: fw.alert_count() == 0 and fw.report_windows() == [], 1.0,
                       "a report came after the file was back")

        with self.subTest("a missing file is reported again"):
            fw.remove_flag()
            h.wait_until(lambda: fw.alert_count() >= 1, h.TICK_DEADLINE, "a new report")
            self.assertFileNotFoundReport(fw, fw.alerts()[0], "flagwatch")
            self.assertEqual(fw.enabled(), {"0"}, "the failed ticks changed nothing")

        fw.send_signal(signal.SIGHUP)
        self.assertEndsWith(fw, 0)

    def test_the_users_close_ends_it_while_reports_keep_coming(self):
        # Started where there is no Name.dat, as a desktop entry starts it in
        # a fresh home folder: a report every second, up to three. A person
        # acts about once a second; the close that they make first ends the
        # program at once, with 0, its reports with it.
        def ok_on_the_newest(fw):
            h.click_at(*center(fw.ok_button_of(fw.active_alert())))

        def close_box(fw):
            h.click_at(*h.close_box_center(fw.main_window()))

        def task_bar_close_main_first(fw):
            # A task bar's Close closes every window of the program, in an
            # order of its own.
            windows = [fw.main_window()] + fw.report_windows()
            for window in windows:
                h.close_window(window)

        def task_bar_close_reports_first(fw):
            for window in fw.report_windows()[::-1] + [fw.main_window()]:
                h.close_window(window)

        cases = [
            # what the person does, one action a second; the last is the close
            ("the main window's close box", [close_box]),
            ("OK on the newest report, then the close box", [ok_on_the_newest, close_box]),
            ("a task bar's Close, the main window first", [task_bar_close_main_first]),
            ("a task bar's Close, the reports first", [task_bar_close_reports_first]),
        ]
        for how, actions in cases:
            with self.subTest(how):
                fw = self.start(flag=None)
                h.wait_until(lambda: fw.alert_count() >= 3, 3 * h.TICK_DEADLINE, "three standing reports")
                for action in actions:
                    time.sleep(USER_PACE)
                    h.wait_until(fw.active_alert, 5, "the newest report to be active")
                    closed = time.monotonic()
                    action(fw)
                self.assertEqual(fw.wait_exit(CLOSE_DEADLINE), 0, "exit code after %s" % how)
                log_timing("%s: %.3f s from the close to the end" % (how, time.monotonic() - closed))
                h.wait_until(lambda: h.search_windows(pid=fw.pid) == [], 5, "the program's windows to go")
                h.move_mouse_away()
                fw.cleanup()


def log_timing(line):
    sys.stderr.write("timing: %s\n" % line)


def newest_if_active(fw, order):
    active = fw.active_alert()
    return active if active is not None and active.path == order[-1] else None


def alert_paths_and_activity(fw):
    return [(a.path, fw.describe_alert(a)[3]) for a in fw.alerts()]


def center(acc):
    x, y, w, hh = h.extents(acc)
    return x + w // 2, y + hh // 2


if __name__ == "__main__":
    unittest.main()
