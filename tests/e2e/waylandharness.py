"""What the end-to-end tests need beyond fwharness in a Wayland session
(scripts/wayland-session.sh): the compositor's own record of what its clients
asked for, the X server behind DISPLAY, the accessibility tree's press action
(there is no XTEST to press keys with on Wayland), a pointer moved and clicked
through the compositor's remote desktop service, and flagwatch installed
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
    wl_surface: str = None  # the wl_surface that the window's content and title bar are drawn on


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
        made, live, surfaces, decorations, wl_surfaces = [], {}, {}, {}, {}
        for line in self.lines():
            m = self._MESSAGE.match(line)
            if not m:
                continue
            event, target, request, args = m.groups()
            if event:
                if target in decorations and request == "configure":
                    decorations[target].decoration = self._DECORATION_MODES.get(args.strip())
                continue
            if request == "get_xdg_surface":
                xdg_surface, wl_surface = re.match(r"new id (\w+@\d+), (\w+@\d+)", args).groups()
                wl_surfaces[xdg_surface] = wl_surface
            elif request == "get_toplevel_decoration":
                decoration, toplevel = re.match(r"new id (\w+@\d+), (\w+@\d+)", args).groups()
                if toplevel in live:
                    decorations[decoration] = live[toplevel]
            elif request == "get_toplevel" and target.startswith("xdg_surface@"):
                ident = re.search(r"new id xdg_toplevel@(\d+)", args).group(0)[len("new id "):]
                toplevel = Toplevel(ident, target, wl_surface=wl_surfaces.get(target))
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

    _POINTER_ENTER = re.compile(r"-> wl_pointer@\d+\.enter\(\d+, (wl_surface@\d+), ([-\d.]+), ([-\d.]+)\)$")
    _POINTER_MOTION = re.compile(r"-> wl_pointer@\d+\.motion\(\d+, ([-\d.]+), ([-\d.]+)\)$")
    _POINTER_LEAVE = re.compile(r"-> wl_pointer@\d+\.leave\(")

    def pointer(self):
        """Where the compositor last told a client the pointer is: its
        wl_surface and the point on it, or None off every client's surface.
        (Objects are named per client; without X11, flagwatch is the only
        client that the compositor has.)"""
        where = None
        for line in self.lines():
            m = self._POINTER_ENTER.search(line)
            if m:
                where = (m.group(1), float(m.group(2)), float(m.group(3)))
                continue
            m = self._POINTER_MOTION.search(line)
            if m and where:
                where = (where[0], float(m.group(1)), float(m.group(2)))
            elif self._POINTER_LEAVE.search(line):
                where = None
        return where


def _string_argument(args):
    m = re.match(r'^"(.*)"$', args.strip())
    return m.group(1) if m else None


class RemotePointer:
    """The pointer, moved and clicked as a person's mouse would, through
    mutter's remote desktop service (org.gnome.Mutter.RemoteDesktop on the
    session bus). A Wayland client may neither move nor click for another,
    and without X11 there is no XTEST.

    The service moves the pointer only by relative steps without a screen
    cast, and Wayland tells nobody where windows are; so the pointer finds its
    way by what the compositor tells flagwatch of it (CompositorLog.pointer):
    on the window's surface it knows the point it is at, and steps from there
    to the point wanted."""

    _SERVICE = "org.gnome.Mutter.RemoteDesktop"
    _BUTTON_LEFT = 0x110  # BTN_LEFT of the kernel's input codes
    _SETTLE = 0.1  # for a step to reach the compositor and its log

    def __init__(self, log):
        from gi.repository import Gio, GLib
        self._glib = GLib
        self.log = log
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.session = self.bus.call_sync(self._SERVICE, "/org/gnome/Mutter/RemoteDesktop", self._SERVICE,
                                          "CreateSession", None, GLib.VariantType("(o)"), 0, -1, None).unpack()[0]
        self._call("Start")

    def close(self):
        self._call("Stop")

    def _call(self, method, signature=None, *args):
        parameters = self._glib.Variant(signature, args) if signature else None
        self.bus.call_sync(self._SERVICE, self.session, self._SERVICE + ".Session", method, parameters, None, 0, -1,
                           None)

    def move_by(self, dx, dy):
        self._call("NotifyPointerMotionRelative", "(dd)", float(dx), float(dy))
        time.sleep(self._SETTLE)

    def press(self):
        self._call("NotifyPointerButton", "(ib)", self._BUTTON_LEFT, True)
        time.sleep(self._SETTLE)

    def release(self):
        self._call("NotifyPointerButton", "(ib)", self._BUTTON_LEFT, False)

    def click(self):
        self.press()
        self.release()

    def type_key(self, keysym):
        """Presses and releases a key, named by its X keysym, on the
        keyboard of the window that the compositor has made active."""
        for down in (True, False):
            self._call("NotifyKeyboardKeysym", "(ub)", keysym, down)
        time.sleep(self._SETTLE)

    # The virtual monitor of scripts/wayland-session.sh.
    SCREEN = (1280, 1024)

    def move_onto(self, surface, screen=SCREEN, step=40):
        """Brings the pointer onto the surface: from the screen's top left
        corner along its diagonal, which crosses any window that the
        compositor places about the middle, until the compositor says the
        pointer has entered it."""
        self.move_by(-10 * screen[0], -10 * screen[1])
        steps = max(screen) // step
        for _ in range(steps):
            where = self.log.pointer()
            if where and where[0] == surface:
                return where[1:]
            self.move_by(screen[0] / steps, screen[1] / steps)
        raise AssertionError("the pointer never came onto %s (it is on %r)" % (surface, self.log.pointer()))

    def click_on(self, surface, x, y):
        """Clicks at the point (x, y) of the surface, in its own coordinates."""
        self.move_to(surface, x, y)
        self.click()

    def move_to(self, surface, x, y):
        """Brings the pointer to the point (x, y) of the surface, in its own
        coordinates, where the surface is not covered there."""
        at = self.move_onto(surface)
        for _ in range(3):
            if abs(at[0] - x) < 1 and abs(at[1] - y) < 1:
                return
            self.move_by(x - at[0], y - at[1])
            where = self.log.pointer()
            if not where or where[0] != surface:
                raise AssertionError("the point (%d, %d) of %s is covered: the pointer is on %r"
                                     % (x, y, surface, where))
            at = where[1:]
        raise AssertionError("the pointer did not come to (%d, %d) of %s: it is at %r" % (x, y, surface, at))


def client_origin(toplevel, client_size):
    """Where the client area of a window with a title bar that Qt draws
    itself begins on the window's surface: the title bar above it and an even
    border on its other sides fill the rest of the window's geometry."""
    x, y, width, height = toplevel.geometry
    border = (width - client_size[0]) // 2
    return x + border, y + height - client_size[1] - border


def title_bar_close_box(toplevel, client_size):
    """The centre of the close box in a title bar that Qt draws itself (where
    the compositor leaves the title bar to the program), on the window's
    surface: 18 pixels square, 8 in from the right border, centred in the
    title bar's height."""
    x, y, width, _height = toplevel.geometry
    left, top = client_origin(toplevel, client_size)
    border = left - x
    return x + width - border - 8 - 9, y + (top - y) // 2


def end_compositor():
    """Ends the session's compositor at once, as a crash or a power cut would."""
    os.kill(int(os.environ["FLAGWATCH_COMPOSITOR_PID"]), signal.SIGKILL)


class HandedOverConnection:
    """A connection to the compositor made for flagwatch and handed over in
    WAYLAND_SOCKET, as a compositor does for a program that it starts itself.
    The compositor does not take a socket pair from a test, so one end of a
    pair is handed over, and threads relay between the other end and a
    connection of the test's own to the compositor, descriptors passed along
    included. When the compositor closes its connection, the relay closes the
    program's. For fwharness.Flagwatch(launch=...), in place of
    subprocess.Popen."""

    _MOST_DESCRIPTORS = 28  # what libwayland sends with one message at most

    def __init__(self):
        import socket
        import threading
        self._socket = socket
        self._program_end, self._ours = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        runtime = os.environ["XDG_RUNTIME_DIR"]
        self._compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._compositor.connect(os.path.join(runtime, os.environ["WAYLAND_DISPLAY"]))
        self._threads = [threading.Thread(target=self._relay, args=pair, daemon=True)
                         for pair in ((self._ours, self._compositor), (self._compositor, self._ours))]
        for thread in self._threads:
            thread.start()

    def _relay(self, source, sink):
        socket = self._socket
        try:
            while True:
                data, descriptors, _flags, _address = socket.recv_fds(source, 65536, self._MOST_DESCRIPTORS)
                if not data:
                    break
                try:
                    sent = socket.send_fds(sink, [data], descriptors)
                    sink.sendall(data[sent:])
                finally:
                    for descriptor in descriptors:
                        os.close(descriptor)
        except OSError:
            pass
        # Either side gone: both connections end, and a relay waiting on the
        # other wakes up.
        for connection in (source, sink):
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def __call__(self, command, **kwargs):
        descriptor = self._program_end.fileno()
        env = dict(os.environ, WAYLAND_SOCKET=str(descriptor))
        try:
            return subprocess.Popen(command, env=env, pass_fds=(descriptor,), **kwargs)
        finally:
            self._program_end.close()

    def close(self):
        for connection in (self._ours, self._compositor):
            try:
                connection.shutdown(self._socket.SHUT_RDWR)
            except OSError:
                pass
        for thread in self._threads:
            thread.join()
        self._ours.close()
        self._compositor.close()


# ------------------------------------------------------- the session ---

def x_server_program():
    """The name of the program that serves DISPLAY: Xwayland in a Wayland
    session, Xvfb or Xorg elsewhere. A program that the server starts (xkbcomp,
    for a keymap) holds its listening socket too while it runs, inherited:
    the server is the holder whose parent holds none."""
    number = re.match(r"^:(\d+)", os.environ["DISPLAY"]).group(1)
    sockets = h.run("ss", "-xlpH")
    m = re.search(r"/tmp/\.X11-unix/X%s\s.*users:\((.*)\)" % number, sockets)
    if not m:
        return None
    holders = {int(pid): name for name, pid in re.findall(r'\("([^"]+)",pid=(\d+)', m.group(1))}

    def parent(pid):
        """The parent's pid; None once the process has ended."""
        try:
            with open("/proc/%d/stat" % pid) as stat:
                return int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            return None

    parents = {pid: parent(pid) for pid in holders}
    servers = [holders[pid] for pid, ppid in parents.items() if ppid is not None and ppid not in holders]
    return servers[0] if len(servers) == 1 else None


def assert_wayland_session(test):
    """The session is a Wayland session, and Qt could pick Wayland by itself."""
    test.assertEqual(os.environ.get("XDG_SESSION_TYPE"), "wayland")
    test.assertTrue(os.environ.get("WAYLAND_DISPLAY"), "WAYLAND_DISPLAY is set")
    test.assertTrue(os.path.exists(QT_WAYLAND_PLUGIN), "Qt's Wayland plugin is installed")
    test.assertNotIn("QT_QPA_PLATFORM", os.environ, "the platform is flagwatch's choice here")


def dismiss_reports(fw, timeout=10):
    """Answers the standing reports with their OK buttons, newest first."""
    def none_left():
        alerts = fw.alerts()
        if not alerts:
            return True
        h.press(fw.ok_button_of(alerts[-1]))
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
                fw.buttons()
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
