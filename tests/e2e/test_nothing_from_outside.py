"""The program takes nothing from outside but the flag file, and leaves nothing
behind: command-line arguments change nothing (not even the toolkit's own
options), it writes no file into its working directory, and it prints nothing
in normal operation."""

import os
import subprocess
import tempfile
import unittest

import fwharness as h

ARGUMENT_SETS = [
    ["-style", "fusion", "-reverse", "--foo"],
    ["-reverse", "-style=windows", "-title", "Other", "-name", "other", "-geometry", "300x200+10+10"],
    ["-platform", "offscreen", "Name.dat", "--help"],
]


def observable(fw):
    """What a user and other programs see of a running flagwatch."""
    window = fw.main_window()
    fw.wait_main_active()
    return {
        "caption": h.window_name(window),
        "class": h.wm_class(window),
        "icon name": h.net_wm_icon_name(window),
        "frame": h.settled(lambda: h.outer_frame(window),
                           (h.FRAME_LEFT, h.FRAME_TOP, h.FRAME_WIDTH, h.FRAME_HEIGHT), 5),
        # Positions of the buttons in the client area also show the layout
        # direction: mirrored, "1" would not be where it is.
        "buttons": fw.button_bounds(),
        "enabled": fw.enabled(),
        "focused": fw.focused_button(),
    }


def output_lines(fw):
    out, err = fw.output()
    lines = (out + err).decode(errors="replace").splitlines()
    # The toolkit complains about XDG_RUNTIME_DIR when it is not set up; the
    # session sets it, but such a line is not the program's own output.
    return [line for line in lines if "XDG_RUNTIME_DIR" not in line]


class NothingFromOutsideTest(h.FlagwatchTestCase):

    def test_arguments_change_nothing(self):
        plain = self.start(flag=b"x")
        expected = observable(plain)
        self.assertEqual(expected["caption"], "Form1")
        self.assertEqual(expected["class"], ("flagwatch", "TForm1"))
        h.key("alt+F4")
        self.assertEndsWith(plain, 0)

        for args in ARGUMENT_SETS:
            with self.subTest(args=" ".join(args)):
                fw = self.start(flag=b"x", args=args)
                self.assertEqual(observable(fw), expected)
                self.assertEqual(fw.button_bounds(), h.DESIGN_BUTTONS)
                fw.write_flag(b"0")
                self.assertEqual(fw.enabled(), {"0"})
                h.key("alt+F4")
                self.assertEndsWith(fw, 0)
                self.assertEqual(output_lines(fw), [], "output of the program")
                fw.cleanup()

    def test_writes_nothing_and_prints_nothing(self):
        fw = self.start(flag=b"x")
        fw.wait_main_active()
        before = sorted(os.listdir(fw.workdir))
        self.assertEqual(before, ["Name.dat"])
        # A run through the program's normal life: flags, a missing file and
        # its report, keys, and a close.
        for flag in (b"1", b"0", b"", b"1"):
            fw.write_flag(flag)
        h.key("Tab", "Tab", "Return", "space")
        fw.remove_flag()
        h.wait_until(lambda: fw.alert_count() >= 1, h.TICK_DEADLINE, "a report for the missing file")
        fw.write_flag(b"0")
        fw.dismiss_reports()
        fw.wait_main_active(timeout=5)
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)
        self.assertEqual(sorted(os.listdir(fw.workdir)), ["Name.dat"], "files in the working directory")
        fw.reads.drain()
        self.assertEqual(fw.reads.other_names, set(), "files that came and went in the working directory")
        self.assertEqual(fw.reads.written_in_place, 0, "times the flag file was opened for writing")
        self.assertGreater(fw.reads.total_reads, 3, "the flag file was read")
        with open(fw.flag_path(), "rb") as f:
            self.assertEqual(f.read(), b"0", "the flag file is only read")
        self.assertEqual(output_lines(fw), [], "output of the program")

    def test_the_virtual_desktop_says_nothing_either(self):
        # Without a display, run.sh prints its one line and runs flagwatch
        # in a private session: that session's own servers must not speak
        # on the same output.
        session = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "xsession.sh")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        program = os.path.join(h.BUILD_DIR, "flagwatch")
        workdir = self.enterContext(tempfile.TemporaryDirectory(prefix="fw-quiet-"))
        with open(os.path.join(workdir, "Name.dat"), "wb") as f:
            f.write(b"1")
        # flagwatch must be there to be heard: its window shows, and it ends
        # with 0 when the session is over.
        script = ('"$0" & pid=$!; '
                  'if ! timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "^Form1$" >/dev/null 2>&1; '
                  'then kill "$pid" 2>/dev/null; wait "$pid"; exit 90; fi; '
                  'sleep 3; kill "$pid"; wait "$pid"')
        done = subprocess.run([session, "sh", "-c", script, program],
                                cwd=workdir, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=60)
        self.assertEqual(done.stdout.decode(errors="replace"), "")
        self.assertEqual(done.returncode, 0, "90: no window showed; else flagwatch's exit code after SIGTERM")


if __name__ == "__main__":
    unittest.main()
