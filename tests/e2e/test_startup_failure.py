"""Start-ups that fail.

Without a display that Qt would speak to, flagwatch says so in one line on
standard error and ends with exit code 1, where Qt would abort.

flagwatch-refused-timer is flagwatch built against a window system that has
no timers to give. Building the main window then fails, so the main window
never shows; the last-chance report names the failure and the module it was
raised in, and after OK the program ends with exit code 1."""

import functools
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import unittest

import fwharness as h

REPORT = re.compile(r"Exception EReadError in module (?P<module>.+) at (?P<address>[0-9A-F]{8})\.\n"
                    r"Error reading Timer1\.OnTimer: Not enough timers available\.\n?")


def executable_ranges(path):
    """The address ranges, relative to the load address, of the executable
    segments of an ELF file."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"\x7fELF" and data[4] == 2, "a 64-bit ELF file"
    phoff = struct.unpack_from("<Q", data, 0x20)[0]
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    ranges = []
    for i in range(phnum):
        p_type, p_flags, _off, vaddr, _paddr, _filesz, memsz, _align = struct.unpack_from(
            "<IIQQQQQQ", data, phoff + i * phentsize)
        if p_type == 1 and p_flags & 1:  # PT_LOAD, PF_X
            ranges.append((vaddr, vaddr + memsz))
    return ranges


class AcceptingSocket:
    """A Unix socket at `path` that accepts every connection and keeps it
    open, saying nothing, until closed."""

    def __init__(self, path):
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(16)
        self._accepted = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self._listener], [], [], 0.1)
            if ready:
                self._accepted.append(self._listener.accept()[0])

    def close(self):
        self._stop.set()
        self._thread.join()
        for connection in self._accepted:
            connection.close()
        self._listener.close()


class StartupFailureTest(h.FlagwatchTestCase):

    def assert_no_display(self, names, runtime):
        """flagwatch, started with `names` in its environment instead of the
        session's and XDG_RUNTIME_DIR at `runtime`, says in one line that no
        display could be reached and ends with 1 (not a signal: no abort, no
        core dump)."""
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
        environment.update(names, XDG_RUNTIME_DIR=runtime)
        fw = self.start(wait_main=False, launch=functools.partial(subprocess.Popen, env=environment))
        self.assertEqual(fw.wait_exit(h.START_DEADLINE), 1, "exit code (a negative one: a signal)")
        out, err = fw.output()
        self.assertEqual(out, b"")
        lines = err.decode(errors="replace").splitlines()
        self.assertEqual(len(lines), 1, "one line on standard error: %r" % err)
        self.assertIn("no display could be reached", lines[0])

    def test_without_any_display_says_so_and_ends_with_1(self):
        # As in a terminal over ssh without forwarding: no X server and no
        # Wayland compositor answers where the program looks for them.
        runtime = tempfile.mkdtemp(prefix="fw-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        cases = [
            # what the environment names
            {},
            {"DISPLAY": ":97"},
            {"WAYLAND_DISPLAY": "wayland-97"},
            {"DISPLAY": ":97", "WAYLAND_DISPLAY": "wayland-97", "XDG_SESSION_TYPE": "wayland"},
        ]
        for names in cases:
            with self.subTest(environment=names):
                self.assert_no_display(names, runtime)

    def test_a_compositor_that_nothing_names_is_no_display(self):
        # Over ssh to a machine where the same user has a Wayland desktop
        # open: its compositor answers at wayland-0 in the runtime directory,
        # but neither WAYLAND_DISPLAY nor XDG_SESSION_TYPE=wayland says that
        # this is a Wayland session, so Qt tries X11 alone. Here the
        # compositor is a plain socket that accepts and never speaks.
        runtime = tempfile.mkdtemp(prefix="fw-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        compositor = AcceptingSocket(os.path.join(runtime, "wayland-0"))
        self.addCleanup(compositor.close)
        cases = [
            # what the environment names
            {},
            {"XDG_SESSION_TYPE": "tty"},
            # X11 forwarding that no longer answers: still no Wayland session.
            {"DISPLAY": ":97", "XDG_SESSION_TYPE": "tty"},
            # Set but empty, WAYLAND_DISPLAY makes Qt try Wayland, at the
            # runtime directory itself rather than at wayland-0.
            {"WAYLAND_DISPLAY": "", "XDG_SESSION_TYPE": "tty"},
        ]
        for names in cases:
            with self.subTest(environment=names):
                self.assert_no_display(names, runtime)

    def test_refused_timer_ends_with_the_last_chance_report(self):
        cases = [
            # program file name (None: as built), link started by, how the report is answered
            (None, None, "Return"),
            ("TIMER.FAIL", None, "click"),
            (None, "fw-link", "Return"),
        ]
        for program_name, link_name, answer in cases:
            with self.subTest(program=program_name or "as built", link=link_name):
                fw = self.start("flagwatch-refused-timer", flag=b"1", program_name=program_name,
                                link_name=link_name, wait_main=False)

                def no_main_window():
                    self.assertEqual(h.search_windows(name="^Form1$", pid=fw.pid), [],
                                     "a main window showed")
                    self.assertIsNone(fw.main_accessible(), "a main window is in the accessibility tree")

                def report():
                    no_main_window()
                    alerts = fw.alerts()
                    return alerts[0] if alerts else None

                alert = h.wait_until(report, h.START_DEADLINE, "the last-chance report")
                caption, labels, buttons, _active = fw.describe_alert(alert)
                self.assertEqual(caption, "Application Error")
                self.assertEqual(buttons, ["OK"])
                # The window manager activates a new window a moment after it
                # is mapped.
                h.wait_until(lambda: fw.describe_alert(alert)[3], 5, "the report to be the active window")
                self.assertEqual(fw.icon_shown(alert), "stop", "the report's icon")
                self.assertEqual(len(labels), 1, labels)
                m = REPORT.fullmatch(labels[0])
                self.assertIsNotNone(m, "report text %r" % labels[0])
                self.assertEqual(m.group("module"), fw.program_file_name)
                address = int(m.group("address"), 16)
                self.assertTrue(any(lo <= address < hi for lo, hi in executable_ranges(fw.executable)),
                                "address %08X lies in the code of %s" % (address, fw.program_file_name))
                self.assertEqual(fw.alert_count(), 1)
                reports = fw.report_windows()
                self.assertEqual([h.window_name(w) for w in reports], ["Application Error"])

                # Nothing happens while it stands: no main window, no tick.
                h.hold_for(lambda: no_main_window() is None and fw.alert_count() == 1 and fw.alive(), 1.5,
                           "the report stands alone")
                fw.reads.drain()
                self.assertEqual(fw.reads.total_reads, 0, "no tick read the flag file before the report was answered")

                if answer == "Return":
                    h.key("Return")
                else:
                    x, y, w, hh = h.extents(fw.ok_button_of(alert))
                    h.click_at(x + w // 2, y + hh // 2)
                    h.move_mouse_away()
                self.assertEqual(fw.wait_exit(), 1, "exit code after the last-chance report")
                self.assertEqual(h.search_windows(pid=fw.pid), [])
                fw.reads.drain()
                self.assertEqual(fw.reads.total_reads, 0, "no tick read the flag file")
                fw.cleanup()


if __name__ == "__main__":
    unittest.main()
