"""What the end-to-end tests need beyond fwharness in a Wayland session
(scripts/wayland-session.sh): the compositor's own record of what its clients
asked for, the X server behind DISPLAY, the accessibility tree's press action
(there is no XTEST to press keys with on Wayland), and flagwatch installed
and started from its desktop entry as a launcher does."""

import ctypes
import dataclasses
import os
import re
import signal
import subprocess
import time

import fwharness as h

APP_ID = os.environ["FLAGWATCH_APP_ID"]
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


# ------------------------------------------------------- the compositor ---

@dataclasses.dataclass
class Toplevel:
    """A window as a Wayland client described it to the compositor."""
    ident: str
    surface: str
    title: str = None
    app_id: str = None
    parent: "Toplevel" = None
    geometry: tuple = None  # the last window geometry: x, y, width, height
    # Who draws the title bar, as the compositor last said when the client
    # asked (xdg-decoration): "client", "server", or None where the
    # compositor does not take part in that choice and the client draws it.
    decoration: str = None
    gone: bool = False


class CompositorLog:
    """The requests that the compositor received (WAYLAND_DEBUG=server),
    from the moment this object is made on."""

    _MESSAGE = re.compile(r"^\[[\d. ]+\] +(-> )?(\w+@\d+)\.(\w+)\((.*)\)$")
    _DECORATION_MODES = {"1": "client", "2": "server"}

    def __init__(self):
        self.path = os.environ["FLAGWATCH_COMPOSITOR_LOG"]
        self.start = os.path.getsize(self.path)

    def lines(self):
        with open(self.path, "rb") as f:
            f.seek(self.start)
            return f.read().decode(errors="replace").splitlines()

    def toplevels(self):
        """Every xdg_toplevel made since the start, in the order made.

        Object numbers are the client's own and are used again once an object
        is gone, so they are followed through the log in order."""
        made, live, surfaces, decorations = [], {}, {}, {}
        for line in self.lines():
            m = self._MESSAGE.match(line)
            if not m:
                continue
            event, target, request, args = m.groups()
            if event:
                if target in decorations and request == "configure":
                    decorations[target].decoration = self._DECORATION_MODES.get(args.strip())
                continue
            if request == "get_toplevel_decoration":
                decoration, toplevel = re.match(r"new id (\w+@\d+), (\w+@\d+)", args).groups()
                if toplevel in live:
                    decorations[decoration] = live[toplevel]
            elif request == "get_toplevel" and target.startswith("xdg_surface@"):
                ident = re.search(r"new id xdg_toplevel@(\d+)", args).group(0)[len("new id "):]
                toplevel = Toplevel(ident, target)
                made.append(toplevel)
                live[ident] = toplevel
                surfaces[target] = toplevel
            elif target in live and request == "set_title":
                live[target].title = _string_argument(args)
            elif target in live and request == "set_app_id":
                live[target].app_id = _string_argument(args)
            elif target in live and request == "set_parent":
                live[target].parent = live.get(args.strip())
            elif target in live and request == "destroy":
                live.pop(target).gone = True
            elif target in surfaces and request == "set_window_geometry":
                surfaces[target].geometry = tuple(int(v) for v in args.split(","))
            elif target in surfaces and request == "destroy":
                surfaces.pop(target)
        return made

    def toplevels_titled(self, title):
        return [t for t in self.toplevels() if t.title == title]


def _string_argument(args):
    m = re.match(r'^"(.*)"$', args.strip())
    return m.group(1) if m else None


def end_compositor():
    """Ends the session's compositor at once, as a crash or a power cut would."""
    os.kill(int(os.environ["FLAGWATCH_COMPOSITOR_PID"]), signal.SIGKILL)


# ------------------------------------------------------- the session ---

def x_server_program():
    """The name of the program that serves DISPLAY: Xwayland in a Wayland
    session, Xvfb or Xorg elsewhere."""
    number = re.match(r"^:(\d+)", os.environ["DISPLAY"]).group(1)
    sockets = h.run("ss", "-xlpH")
    m = re.search(r"/tmp/\.X11-unix/X%s\s.*users:\(\(\"([^\"]+)\"" % number, sockets)
    return m.group(1) if m else None


def assert_wayland_session(test):
    """The session is a Wayland session, and Qt could pick Wayland by itself."""
    test.assertEqual(os.environ.get("XDG_SESSION_TYPE"), "wayland")
    test.assertTrue(os.environ.get("WAYLAND_DISPLAY"), "WAYLAND_DISPLAY is set")
    test.assertTrue(os.path.exists(QT_WAYLAND_PLUGIN), "Qt's Wayland plugin is installed")
    test.assertNotIn("QT_QPA_PLATFORM", os.environ, "the platform is flagwatch's choice here")


def press(accessible):
    """Presses a button through the accessibility tree, as a screen reader does."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def dismiss_reports(fw, timeout=10):
    """Answers the standing reports with their OK buttons, newest first."""
    def none_left():
        alerts = fw.alerts()
        if not alerts:
            return True
        press(fw.ok_button_of(alerts[-1]))
        before = len(alerts)
        h.wait_until(lambda: fw.alert_count() < before, 5, "the report to go")
        return False
    h.wait_until(none_left, timeout, "every report answered")


# ------------------------------------------- installed, started by a launcher ---

def working_directory(pid):
    return os.readlink("/proc/%d/cwd" % pid)


_PR_SET_CHILD_SUBREAPER = 36


class EntryLauncher:
    """Starts flagwatch the way a dock or an application grid does: GLib's
    launcher runs the installed desktop entry in the given directory. For
    fwharness.Flagwatch(launch=...), in place of subprocess.Popen."""

    def __init__(self, install):
        self.install = install

    def __call__(self, _argv, cwd, stdin, stdout, stderr):
        # The launcher leaves the program to run on its own; as the
        # subreaper, the test gets it as its child, and so its exit code.
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        environment = dict(os.environ,
                           PATH=self.install.path("bin") + os.pathsep + os.environ["PATH"],
                           XDG_DATA_DIRS=self.install.path("share") + os.pathsep + "/usr/share")
        subprocess.run(["gio", "launch", self.install.desktop_entry_path(APP_ID)], cwd=cwd, env=environment, check=True,
                       stdin=stdin, stdout=stdout, stderr=stderr)
        program = self.install.path("bin", "flagwatch")
        return Orphan(h.wait_until(lambda: _child_running(program), h.START_DEADLINE,
                                   "flagwatch started by the launcher"))


class Orphan:
    """A program that the test did not start itself but became the parent of,
    with what fwharness asks of a subprocess.Popen."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        if self.returncode is None:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done == self.pid:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def wait(self, timeout=None):
        deadline = None if timeout is None else time.monotonic() + timeout
        while self.poll() is None:
            if deadline is not None and time.monotonic() >= deadline:
                raise subprocess.TimeoutExpired("flagwatch", timeout)
            time.sleep(0.05)
        return self.returncode

    def send_signal(self, sig):
        if self.poll() is None:
            os.kill(self.pid, sig)

    def kill(self):
        self.send_signal(signal.SIGKILL)


def _child_running(program):
    """The pid of a child of this process that runs `program`, if any."""
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/exe" % entry) != program:
                continue
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        if parent == os.getpid():
            return int(entry)
    return None


# ------------------------------------------------ checks for either path ---

class SessionChecks:
    """What holds alike whether flagwatch runs through Xwayland or on Wayland
    itself; mixed into the test cases of both."""

    def test_the_session_ends(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                fw = self.start(flag=None, wait_main=False)
                h.wait_until(fw.alerts, h.TICK_DEADLINE, "a standing report")
                fw.send_signal(sig)
                self.assertEndsWith(fw, 0)

    def start_from_desktop_entry(self):
        """flagwatch started by the launcher from its installed entry, in a
        directory whose Name.dat holds 0, once it follows that file."""
        install = h.StagedInstall()
        self.addCleanup(install.cleanup)
        fw = self.start(variant=install.path("bin", "flagwatch"), flag=b"0", launch=EntryLauncher(install),
                        wait_main=False)
        self.assertEqual(working_directory(fw.pid), fw.workdir, "where it watches Name.dat")
        fw.wait_enabled({"0"})
        return fw, install
