"""Shared harness for the end-to-end tests of flagwatch.

The tests drive the real executable the way a user does: it is started with no
arguments in a fresh working directory, the flag file is written beside it,
the keyboard and the mouse are driven through the X server (xdotool, XTEST),
and what the program shows is read back from the window manager's view
(xprop, xwininfo) and from the accessibility tree (AT-SPI).

Every wait is a polling loop with a deadline. Checks that something does NOT
happen watch for a bounded time and fail as soon as it happens.

Each test runs inside scripts/xsession.sh, which gives it a private Xvfb
display, the openbox window manager and an AT-SPI bus.
"""

import colorsys
import configparser
import contextlib
import ctypes
import datetime
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import warnings

import pyatspi

# The accessibility bindings warn about their own use of deprecated calls.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

BUILD_DIR = os.environ.get("FLAGWATCH_BUILD_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", "build"))
ARTIFACTS_DIR = os.path.join(BUILD_DIR, "test-artifacts")

FLAG_FILE = "Name.dat"
MAIN_CAPTION = "Form1"

# The geometry of the main window and its buttons as the form lays them out at
# the design density (96 pixels per inch, text height 13).
FRAME_LEFT, FRAME_TOP, FRAME_WIDTH, FRAME_HEIGHT = 86, 201, 696, 480
DESIGN_BUTTONS = {
    "1": (312, 80, 75, 25),
    "0": (312, 128, 75, 25),
}
DESIGN_TEXT_HEIGHT = 13
DESIGN_DENSITY = 96
DESIGN_FONT_HEIGHT = -11

# Generous deadlines: a tick comes once a second, so anything the program does
# in reaction to the flag file shows well within these.
TICK_DEADLINE = 4.0
START_DEADLINE = 15.0
EXIT_DEADLINE = 5.0


# ---------------------------------------------------------------- waiting ---

def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns a true value, which is returned.

    Fails the test with `what` when the deadline passes first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s"
                                 % (timeout, what() if callable(what) else what))
        time.sleep(interval)


def settled(read, expected, timeout):
    """Polls read() until it returns `expected` or the deadline passes, and
    returns the last value read, for the test to assert on with a clear diff."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if value == expected or time.monotonic() >= deadline:
            return value
        time.sleep(0.05)


def hold_for(predicate, duration, what, interval=0.05):
    """Checks that predicate stays true throughout `duration` seconds.

    This is how the tests show that something does not happen: it fails at the
    first poll that sees it happen."""
    deadline = time.monotonic() + duration
    while True:
        if not predicate():
            raise AssertionError("expected to hold for %.1f s, but stopped holding: %s" % (duration, what))
        if time.monotonic() >= deadline:
            return
        time.sleep(interval)


def round_half_away(numerator, denominator):
    """numerator / denominator rounded to the nearest integer, halves away from zero."""
    negative = (numerator < 0) != (denominator < 0)
    n, d = abs(numerator), abs(denominator)
    q = (2 * n + d) // (2 * d)
    return -q if negative else q


def scaled_bounds(bounds, text_height, design_text_height=DESIGN_TEXT_HEIGHT):
    """The form's scaling of a control: its edges are scaled by the ratio of
    the measured text height to the design one, and width and height follow
    from the scaled edges."""
    left, top, width, height = bounds
    new_left = round_half_away(left * text_height, design_text_height)
    new_top = round_half_away(top * text_height, design_text_height)
    right = round_half_away((left + width) * text_height, design_text_height)
    bottom = round_half_away((top + height) * text_height, design_text_height)
    return (new_left, new_top, right - new_left, bottom - new_top)


# ------------------------------------------------------------------ X side ---

def run(*command, check=True):
    """Runs a command and returns its standard output as text."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.strip()))
    return done.stdout


def xdotool(*args, check=True):
    return run("xdotool", *[str(a) for a in args], check=check)


def search_windows(name=None, pid=None, only_visible=True):
    """X windows whose WM_NAME matches the regular expression `name` and/or
    whose _NET_WM_PID is `pid`."""
    args = ["search"]
    if pid is not None:
        args.append("--all")
    if only_visible:
        args.append("--onlyvisible")
    if pid is not None:
        args += ["--pid", str(pid)]
    args += ["--name", name if name is not None else "."]
    out = xdotool(*args, check=False)
    return [int(w) for w in out.split()]


def active_window():
    out = xdotool("getactivewindow", check=False).strip()
    return int(out) if out.isdigit() else None


def press(accessible):
    """Presses a button through the accessibility tree, as a screen reader
    does: an action, no input event."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def grab_focus(accessible):
    """Moves the keyboard focus to an object through the accessibility tree,
    as a screen reader does: no input event either."""
    accessible.queryComponent().grabFocus()


def key(*keys):
    """Presses keys on the X server's keyboard (XTEST), as a user would; they go
    to the window that has the keyboard focus. "alt+F4" holds Alt down while
    F4 is pressed."""
    for combination in keys:
        *modifiers, last = combination.split("+")
        if not modifiers:
            xdotool("key", last)
            continue
        # The modifiers go down first and come up last, with a moment between,
        # like a user's fingers: when all of it arrives at once, the window
        # manager now and then misses a key binding such as Alt+F4.
        xdotool("keydown", *modifiers)
        time.sleep(0.05)
        xdotool("key", last)
        time.sleep(0.05)
        xdotool("keyup", *reversed(modifiers))


def mouse_location():
    m = re.search(r"x:(-?\d+) y:(-?\d+)", xdotool("getmouselocation"))
    return (int(m.group(1)), int(m.group(2))) if m else None


def move_mouse(x, y):
    # xdotool's own --sync waits long when the pointer is already there.
    xdotool("mousemove", x, y)
    wait_until(lambda: mouse_location() == (x, y), 5, "the pointer at (%d, %d)" % (x, y))


def click_at(x, y):
    move_mouse(x, y)
    xdotool("click", "1")


def move_mouse_away():
    move_mouse(1270, 1010)


def activate(window):
    xdotool("windowactivate", "--sync", window, check=False)


def xprop_text(window, *atoms):
    return run("xprop", "-id", str(window), *atoms, check=False)


def window_name(window):
    m = re.search(r'^WM_NAME\(\w+\) = "(.*)"$', xprop_text(window, "WM_NAME"), re.M)
    return m.group(1) if m else None


def wm_class(window):
    m = re.search(r'^WM_CLASS\(STRING\) = "(.*)", "(.*)"$', xprop_text(window, "WM_CLASS"), re.M)
    return (m.group(1), m.group(2)) if m else None


def net_wm_icon_name(window):
    m = re.search(r'^_NET_WM_ICON_NAME\(UTF8_STRING\) = "(.*)"$', xprop_text(window, "_NET_WM_ICON_NAME"), re.M)
    return m.group(1) if m else None


def net_wm_state(window):
    text = xprop_text(window, "_NET_WM_STATE")
    m = re.search(r"^_NET_WM_STATE\(ATOM\) = ?(.*)$", text, re.M)
    if not m:
        return set()
    return {atom.strip() for atom in m.group(1).split(",") if atom.strip()}


def wm_state(window):
    """The ICCCM WM_STATE: "Normal", "Iconic", "Withdrawn" or None."""
    m = re.search(r"window state: (\w+)", xprop_text(window, "WM_STATE"))
    return m.group(1) if m else None


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame, or None."""
    m = re.search(r"^_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)$",
                  xprop_text(window, "_NET_FRAME_EXTENTS"), re.M)
    return tuple(int(v) for v in m.groups()) if m else None


def icon_sizes(window):
    """The sizes of the images in _NET_WM_ICON, as (width, height) pairs."""
    text = run("xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON",
               check=False)
    m = re.search(r"_NET_WM_ICON=(.*)", text)
    if not m:
        return []
    values = [int(v) for v in m.group(1).replace(" ", "").split(",") if v.strip().isdigit()]
    sizes = []
    i = 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        if w <= 0 or h <= 0:
            break
        sizes.append((w, h))
        i += 2 + w * h
    return sizes


def client_geometry(window):
    """The client window as xwininfo reports it: absolute x, y, width, height
    and map state."""
    text = run("xwininfo", "-id", str(window), check=False)

    def field(label):
        m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(label), text, re.M)
        return int(m.group(1)) if m else None

    state = re.search(r"Map State:\s*(\w+)", text)
    return {
        "x": field("Absolute upper-left X"),
        "y": field("Absolute upper-left Y"),
        "width": field("Width"),
        "height": field("Height"),
        "map_state": state.group(1) if state else None,
    }


def outer_frame(window):
    """(left, top, width, height) of the window frame included, from the
    client's geometry and _NET_FRAME_EXTENTS."""
    g = client_geometry(window)
    ext = frame_extents(window)
    if ext is None or g["x"] is None:
        return None
    left, right, top, bottom = ext
    return (g["x"] - left, g["y"] - top, g["width"] + left + right, g["height"] + top + bottom)


def title_font():
    """The font that openbox draws the active window's caption in, as its
    configuration gives it (Pango's notation, such as "sans Bold 8")."""
    import xml.etree.ElementTree as ElementTree
    for path in (os.path.expanduser("~/.config/openbox/rc.xml"), "/etc/xdg/openbox/rc.xml"):
        if not os.path.exists(path):
            continue
        ns = {"ob": "http://openbox.org/3.4/rc"}
        font = ElementTree.parse(path).getroot().find("ob:theme/ob:font[@place='ActiveWindow']", ns)
        if font is not None:
            name = font.findtext("ob:name", "sans", ns)
            size = font.findtext("ob:size", "8", ns)
            weight = "Bold" if font.findtext("ob:weight", "", ns).lower() == "bold" else ""
            return " ".join(part for part in (name, weight, size) if part)
    return "sans Bold 8"


def text_width(text, font, dots_per_inch=96):
    """The width in pixels of `text` drawn in `font` (Pango's notation)."""
    import gi
    gi.require_version("Pango", "1.0")
    gi.require_version("PangoCairo", "1.0")
    from gi.repository import Pango, PangoCairo
    font_map = PangoCairo.FontMap.new()
    font_map.set_resolution(dots_per_inch)
    layout = Pango.Layout.new(font_map.create_context())
    layout.set_font_description(Pango.FontDescription.from_string(font))
    layout.set_text(text, -1)
    return layout.get_pixel_size()[0]


def close_box_center(window):
    """The centre of openbox's close box: the rightmost button of the title bar."""
    g = client_geometry(window)
    left, right, top, bottom = frame_extents(window)
    outer_right = g["x"] + g["width"] + right
    outer_top = g["y"] - top
    return outer_right - 11, outer_top + top // 2


def close_window(window):
    """Asks the window manager to close `window`, as a task bar's or a dock's
    Close does (_NET_CLOSE_WINDOW); the window manager asks the program in
    turn, as for its own close box."""
    run("wmctrl", "-i", "-c", hex(window))


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def dark_rows_in(rect, threshold=110):
    """Rows (relative to the rectangle) of the screen area `rect` = (x, y, w, h)
    that hold at least one dark pixel: a way to measure the ink of a caption."""
    x, y, w, h = rect
    text = run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
               "-colorspace", "gray", "txt:-")
    header = re.match(r"# ImageMagick pixel enumeration: \d+,\d+,(\d+),", text)
    scale = 255.0 / int(header.group(1)) if header else 1.0
    rows = set()
    for line in text.splitlines():
        m = re.match(r"(\d+),(\d+):\s*\(\s*([\d.]+)", line)
        if not m:
            continue
        if float(m.group(3)) * scale < threshold:
            rows.add(int(m.group(2)))
    return sorted(rows)


def icon_kind(rect):
    """The kind of message-box icon drawn in the screen area `rect` = (x, y,
    w, h), by the hue of most of its vivid pixels; None if it has few."""
    x, y, w, h = rect
    text = run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "txt:-")
    kinds = {"stop": 0, "warning": 0, "information": 0}
    for line in text.splitlines():
        m = re.match(r"\d+,\d+:\s*\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)", line)
        if not m:
            continue
        r, g, b = (float(v) / 255 for v in m.groups())
        hue, lightness, saturation = colorsys.rgb_to_hls(r, g, b)
        if saturation < 0.5 or not 0.2 < lightness < 0.85:
            continue
        if hue < 0.04 or hue > 0.94:
            kinds["stop"] += 1
        elif hue < 0.2:
            kinds["warning"] += 1
        elif 0.5 < hue < 0.75:
            kinds["information"] += 1
    kind = max(kinds, key=kinds.get)
    return kind if kinds[kind] >= w * h // 10 else None


class OtherWindow:
    """A window of another program, to move the activation away from ours."""

    def __init__(self, title="fw-other-window"):
        self.title = title
        self.proc = subprocess.Popen(["xmessage", "-geometry", "+900+40", "-title", title, "another program"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_until(lambda: (search_windows(name="^%s$" % title) or [None])[0], START_DEADLINE,
                                 "the other program's window")

    def activate(self):
        activate(self.window)
        wait_until(lambda: active_window() == self.window, 5, "the other program's window to become active")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


# --------------------------------------------------------------- AT-SPI side ---

def _states(acc):
    try:
        return set(acc.getState().getStates())
    except Exception:
        return set()


def _children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def descendants(acc):
    stack = _children(acc)[::-1]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        stack.extend(_children(node)[::-1])


def role(acc):
    try:
        return acc.getRole()
    except Exception:
        return None


def name(acc):
    try:
        return acc.name
    except Exception:
        return None


def extents(acc):
    """(x, y, width, height) on the screen."""
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in _children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def describe_tree(acc, depth=0):
    lines = []
    try:
        st = sorted(pyatspi.stateToString(s) for s in _states(acc))
        try:
            ext = extents(acc)
        except Exception:
            ext = None
        lines.append("%s%s %r %s %s" % ("  " * depth, acc.getRoleName(), acc.name, st, ext))
    except Exception as e:  # an object that went away while it was read
        lines.append("%s<gone: %s>" % ("  " * depth, e))
        return lines
    for child in _children(acc):
        lines.extend(describe_tree(child, depth + 1))
    return lines


def describe_desktop():
    lines = []
    for app in _children(pyatspi.Registry.getDesktop(0)):
        try:
            lines.append("pid %s" % app.get_process_id())
        except Exception:
            pass
        lines.extend(describe_tree(app))
    return "\n".join(lines)


# ------------------------------------------------------- flag file reads ---

_IN_OPEN = 0x00000020
_IN_CLOSE_WRITE = 0x00000008
_IN_CLOSE_NOWRITE = 0x00000010
_IN_MOVED_TO = 0x00000080
_IN_CREATE = 0x00000100
_IN_DELETE = 0x00000200
_IN_MOVED_FROM = 0x00000040


class FlagReads:
    """Counts, through inotify on the working directory, the complete reads of
    the flag file that happen after its current content was put in place.

    The program opens the file read-only and closes it again on every tick,
    which shows as an open followed by a close-without-write. The read runs on
    a worker thread, and what it found reaches the buttons a moment after the
    close; but a tick applies what the last read found before it starts the
    next one. So a test that has just written the file waits for one complete
    read of it and the open of the next: from then on the buttons show what
    the new content makes of them."""

    def __init__(self, directory):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        mask = _IN_OPEN | _IN_CLOSE_NOWRITE | _IN_CLOSE_WRITE | _IN_MOVED_TO | _IN_MOVED_FROM | _IN_CREATE | _IN_DELETE
        if self._libc.inotify_add_watch(self._fd, os.fsencode(directory), mask) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        # The tests put the flag file in place by renaming and remove it by
        # unlinking; anything else that is written here is the program's.
        self.written_in_place = 0  # closes of Name.dat after opening it for writing
        self.other_names = set()  # other files created, written or moved here
        self.reads_of_current = 0  # complete reads since the content last changed
        self.opens_of_current = 0  # opens for reading since the content last changed
        self.total_reads = 0
        self.writes_seen = 0  # changes of the flag file seen by inotify
        self._open_pending = 0

    def close(self):
        if self._fd >= 0:
            os.close(self._fd)
            self._fd = -1

    def drain(self):
        while True:
            try:
                data = os.read(self._fd, 65536)
            except BlockingIOError:
                return
            offset = 0
            while offset + 16 <= len(data):
                _wd, mask, _cookie, length = struct.unpack_from("iIII", data, offset)
                raw = data[offset + 16:offset + 16 + length]
                offset += 16 + length
                entry = raw.split(b"\0", 1)[0].decode(errors="replace")
                if entry != FLAG_FILE:
                    if mask & (_IN_MOVED_TO | _IN_CREATE | _IN_CLOSE_WRITE):
                        self.other_names.add(entry)
                    continue
                if mask & _IN_CLOSE_WRITE:
                    self.written_in_place += 1
                if mask & (_IN_MOVED_TO | _IN_MOVED_FROM | _IN_CREATE | _IN_DELETE | _IN_CLOSE_WRITE):
                    self.writes_seen += 1
                    self.reads_of_current = 0
                    self.opens_of_current = 0
                    self._open_pending = 0
                elif mask & _IN_OPEN:
                    self._open_pending += 1
                    self.opens_of_current += 1
                elif mask & _IN_CLOSE_NOWRITE:
                    if self._open_pending > 0:
                        self._open_pending -= 1
                        self.reads_of_current += 1
                    self.total_reads += 1

    def wait_for_change_seen(self, writes_before, timeout=5):
        def seen():
            self.drain()
            return self.writes_seen > writes_before
        wait_until(seen, timeout, "inotify to report the new flag file")

    def wait_reads_of_current(self, count=1, timeout=TICK_DEADLINE, observe=None):
        """Waits until the program has read the current content `count` times,
        calling observe() on every poll meanwhile."""
        self._wait(lambda: self.reads_of_current >= count, timeout, observe,
                   "%d read(s) of the new flag file by the program" % count)

    def wait_outcome_applied(self, timeout=TICK_DEADLINE, observe=None):
        """Waits until the program has read the current content once and
        begun the next read, by when the first one's outcome is applied,
        calling observe() on every poll meanwhile."""
        self._wait(lambda: self.reads_of_current >= 1 and self.opens_of_current >= 2, timeout, observe,
                   "a read of the new flag file by the program, and the open of the next")

    def _wait(self, seen, timeout, observe, what):
        def done():
            if observe is not None:
                observe()
            self.drain()
            return seen()
        wait_until(done, timeout, what)


# --------------------------------------------------------------- the program ---

class Flagwatch:
    """One run of a flagwatch executable in a fresh working directory.

    `flag` is written to Name.dat before the start (None: no file at all).
    `program_name` copies the executable to a file of that name in a directory
    of its own first, since the program's file name is part of what it shows.
    `link_name` starts it through a symbolic link of that name instead, which
    must not change what it shows: that comes from the file itself.
    `launch` starts it in place of subprocess.Popen, as a launcher would.
    `workdir` starts it in that directory instead of a fresh one, which is
    then left as it is."""

    def __init__(self, variant="flagwatch", flag=b"x", program_name=None, args=(), link_name=None,
                 launch=subprocess.Popen, workdir=None):
        self.variant = variant
        self._own_workdir = workdir is None
        self.workdir = tempfile.mkdtemp(prefix="fw-work-") if workdir is None else workdir
        self._scratch = tempfile.mkdtemp(prefix="fw-run-")
        executable = os.path.join(BUILD_DIR, variant)
        if not os.access(executable, os.X_OK):
            raise RuntimeError("no executable %s: build first" % executable)
        if program_name is not None:
            bindir = os.path.join(self._scratch, "bin")
            os.mkdir(bindir)
            copy = os.path.join(bindir, program_name)
            shutil.copy2(executable, copy)
            executable = copy
        self.executable = executable
        self.program_file_name = os.path.basename(executable)
        command = executable
        if link_name is not None:
            command = os.path.join(self._scratch, link_name)
            os.symlink(executable, command)
        if flag is not None:
            with open(os.path.join(self.workdir, FLAG_FILE), "wb") as f:
                f.write(flag)
        self.reads = FlagReads(self.workdir)
        self.stdout_path = os.path.join(self._scratch, "stdout")
        self.stderr_path = os.path.join(self._scratch, "stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = launch([command, *args], cwd=self.workdir, stdin=subprocess.DEVNULL, stdout=out,
                               stderr=err)
        self.pid = self.proc.pid
        self._main_window = None

    # -- the flag file --

    def flag_path(self):
        return os.path.join(self.workdir, FLAG_FILE)

    def write_flag(self, data, wait_read=True, observe=None):
        """Puts `data` in place as the flag file in one step (a rename), so
        that no tick can see it half written, and by default waits until the
        buttons show what the program read of it, calling observe() on every
        poll meanwhile."""
        writes_before = self._writes_seen()
        tmp = os.path.join(self._scratch, "flag.tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        # The scratch directory is on the same file system as the working one
        # (both in the temporary directory), so this is an atomic rename.
        os.replace(tmp, self.flag_path())
        self.reads.wait_for_change_seen(writes_before)
        if wait_read:
            self.reads.wait_outcome_applied(observe=observe)

    def remove_flag(self):
        writes_before = self._writes_seen()
        os.unlink(self.flag_path())
        self.reads.wait_for_change_seen(writes_before)

    def _writes_seen(self):
        self.reads.drain()
        return self.reads.writes_seen

    # -- the process --

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=EXIT_DEADLINE):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %.1f s" % timeout)

    def send_signal(self, sig):
        self.proc.send_signal(sig)

    def output(self):
        with open(self.stdout_path, "rb") as out, open(self.stderr_path, "rb") as err:
            return out.read(), err.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.reads.close()

    def cleanup(self):
        self.stop()
        if self._own_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
        shutil.rmtree(self._scratch, ignore_errors=True)

    # -- what the window manager sees --

    def main_window(self, timeout=START_DEADLINE, only_visible=True):
        """The X window of the main form, once it is there."""
        if self._main_window is None:
            def find():
                found = search_windows(name="^%s$" % MAIN_CAPTION, pid=self.pid, only_visible=only_visible)
                return found[0] if found else None
            self._main_window = wait_until(find, timeout, "the main window %r to appear" % MAIN_CAPTION)
        return self._main_window

    def report_windows(self):
        """The program's visible X windows other than the main one."""
        main = self._main_window
        return [w for w in search_windows(pid=self.pid) if w != main and window_name(w) != MAIN_CAPTION]

    def wait_main_active(self, timeout=START_DEADLINE):
        window = self.main_window()
        wait_until(lambda: active_window() == window and self.main_accessible_active(), timeout,
                   "the main window to be the active window")

    # -- what the accessibility tree shows --

    def dismiss_reports(self, timeout=10):
        """Answers the standing reports with Enter, newest first, until none
        stands (the flag file must be readable by then, or new ones come)."""
        def none_left():
            if not self.alerts():
                return True
            if self.active_alert() is not None:
                before = self.alert_count()
                key("Return")
                wait_until(lambda: self.alert_count() < before, 5, "the report to go")
            return False
        wait_until(none_left, timeout, "every report answered")

    def app(self, timeout=START_DEADLINE):
        return wait_until(lambda: application_of(self.pid), timeout, "the program in the accessibility tree")

    def main_accessible(self):
        app = application_of(self.pid)
        if app is None:
            return None
        # The main window is the top-level object that holds the two buttons.
        # (Its accessible name is its caption, or its icon text while it is
        # minimised, so the name does not tell.)
        for child in _children(app):
            if role(child) == pyatspi.ROLE_ALERT:
                continue
            captions = {name(b) for b in descendants(child) if role(b) == pyatspi.ROLE_PUSH_BUTTON}
            if {"1", "0"} <= captions:
                return child
        return None

    def main_accessible_active(self):
        main = self.main_accessible()
        return main is not None and pyatspi.STATE_ACTIVE in _states(main)

    def buttons(self, timeout=START_DEADLINE):
        """{"1": accessible, "0": accessible} for the main window's buttons."""
        def find():
            main = self.main_accessible()
            if main is None:
                return None
            found = {name(b): b for b in descendants(main) if role(b) == pyatspi.ROLE_PUSH_BUTTON}
            return found if set(found) >= {"1", "0"} else None
        return wait_until(find, timeout, "the buttons '1' and '0' in the accessibility tree")

    def button_states(self):
        """{"1": (enabled, focused), "0": (enabled, focused)}, as the program
        showed them at one moment.

        The tree is read one button at a time, and a tick that falls between
        two reads changes both buttons at once: the reads would pair the one
        button's old state with the other's new one (both disabled, say). So
        the buttons are read until two rounds agree. A test changes the flag
        file once and then reads, so there is one change to wait out: the
        round after it agrees with the one before."""
        buttons = self.buttons()

        def round_of_reads():
            result = {}
            for caption, acc in buttons.items():
                st = _states(acc)
                result[caption] = (pyatspi.STATE_ENABLED in st and pyatspi.STATE_SENSITIVE in st,
                                   pyatspi.STATE_FOCUSED in st)
            return result

        last = round_of_reads()
        for _ in range(10):
            current = round_of_reads()
            if current == last:
                return current
            last = current
        raise AssertionError("the buttons' states changed in each of 10 rounds of reads: %r" % last)

    def enabled(self):
        """The captions of the enabled buttons, as a set."""
        return {c for c, (en, _f) in self.button_states().items() if en}

    def focused_button(self):
        """The caption of the focused button, or None when no button has the focus."""
        focused = [c for c, (_e, f) in self.button_states().items() if f]
        assert len(focused) <= 1, "more than one button focused: %r" % focused
        return focused[0] if focused else None

    def wait_enabled(self, captions, timeout=TICK_DEADLINE):
        """Waits until exactly `captions` are enabled, `timeout` from when the
        buttons are there to be read: a program just started has them only
        once its window is up."""
        wanted = set(captions)
        self.buttons()
        wait_until(lambda: self.enabled() == wanted, timeout,
                   "exactly the buttons %s to be enabled (now %s)" % (sorted(wanted), sorted(self.enabled())))

    def wait_focus(self, caption, timeout=5):
        wait_until(lambda: self.focused_button() == caption, timeout,
                   "the focus on %s (now on %s)" % (caption or "the window itself",
                                                      self.focused_button() or "the window itself"))

    def client_origin(self):
        """The screen position of the main window's client area, as the
        accessibility tree gives it."""
        x, y, _w, _h = extents(self.main_accessible())
        return x, y

    def button_bounds(self):
        """{"1": (left, top, width, height)} relative to the client area."""
        ox, oy = self.client_origin()
        bounds = {}
        for caption, acc in self.buttons().items():
            x, y, w, h = extents(acc)
            bounds[caption] = (x - ox, y - oy, w, h)
        return bounds

    def button_center(self, caption):
        x, y, w, h = extents(self.buttons()[caption])
        return x + w // 2, y + h // 2

    def scroll_bars(self):
        """The showing scroll bars of the main window, as "horizontal" and
        "vertical" (told apart by their shape)."""
        main = self.main_accessible()
        if main is None:
            return set()
        bars = set()
        for acc in descendants(main):
            if role(acc) != pyatspi.ROLE_SCROLL_BAR:
                continue
            st = _states(acc)
            if pyatspi.STATE_SHOWING not in st or pyatspi.STATE_VISIBLE not in st:
                continue
            _x, _y, w, h = extents(acc)
            if w > 0 and h > 0:
                bars.add("horizontal" if w > h else "vertical")
        return bars

    def alerts(self):
        """The program's standing message boxes, oldest first."""
        app = application_of(self.pid)
        if app is None:
            return []
        return [c for c in _children(app) if role(c) == pyatspi.ROLE_ALERT and pyatspi.STATE_SHOWING in _states(c)]

    def alert_count(self):
        return len(self.alerts())

    def describe_alert(self, alert):
        """(caption, texts of its labels, captions of its buttons, active)."""
        labels, buttons = [], []
        for acc in descendants(alert):
            r = role(acc)
            if r == pyatspi.ROLE_LABEL:
                labels.append(name(acc))
            elif r == pyatspi.ROLE_PUSH_BUTTON:
                buttons.append(name(acc))
        return name(alert), labels, buttons, pyatspi.STATE_ACTIVE in _states(alert)

    def icon_shown(self, alert):
        """The kind of the report's icon, told by the colour that every icon
        theme gives it: "stop" (red), "warning" (yellow or orange) or
        "information" (blue, as a question's); None where it shows none."""
        images = [acc for acc in descendants(alert) if role(acc) in (pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON)]
        if not images:
            return None
        return icon_kind(extents(images[0]))

    def active_alert(self):
        active = [a for a in self.alerts() if pyatspi.STATE_ACTIVE in _states(a)]
        return active[0] if len(active) == 1 else None

    def ok_button_of(self, alert):
        for acc in descendants(alert):
            if role(acc) == pyatspi.ROLE_PUSH_BUTTON and name(acc) == "OK":
                return acc
        return None


# -------------------------------------------------------- installed ---

class StagedInstall:
    """`cmake --install` of the build into a scratch directory (DESTDIR), with
    the prefix /usr."""

    def __init__(self):
        self._stage = tempfile.TemporaryDirectory(prefix="fw-stage-")
        done = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/usr"],
                              env=dict(os.environ, DESTDIR=self._stage.name),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + done.stdout)
        self.usr = os.path.join(self._stage.name, "usr")

    def path(self, *parts):
        return os.path.join(self.usr, *parts)

    def desktop_entry_path(self, app_id):
        return self.path("share", "applications", app_id + ".desktop")

    def desktop_entry(self, app_id):
        """The [Desktop Entry] group of the installed desktop entry."""
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.desktop_entry_path(app_id))
        return entry["Desktop Entry"]

    def cleanup(self):
        self._stage.cleanup()


# ----------------------------------------------------------- the test case ---

class FlagwatchTestCase(unittest.TestCase):
    """Starts programs for a test, ends them afterwards, and keeps a screenshot
    and a picture of the accessibility tree when the test fails."""

    maxDiff = None

    def setUp(self):
        # The test runner resets the warning filters for every test.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
        self._runs = []
        self._others = []

    def start(self, *args, wait_main=True, **kwargs):
        fw = Flagwatch(*args, **kwargs)
        self._runs.append(fw)
        self.addCleanup(fw.cleanup)
        if wait_main:
            fw.main_window()
        return fw

    def other_window(self):
        other = OtherWindow()
        self._others.append(other)
        self.addCleanup(other.close)
        return other

    def tearDown(self):
        if self._failed_so_far():
            self._keep_artifacts()

    def _failed_so_far(self):
        # tearDown runs before the cleanups that end the programs, so the
        # screen still shows what the failed check saw.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None:
            return False
        for test, _trace in list(result.failures) + list(result.errors):
            if test is self or getattr(test, "test_case", None) is self:
                return True
        return False

    @contextlib.contextmanager
    def subTest(self, msg=unittest.case._subtest_msg_sentinel, **params):
        # A failed check inside a table keeps the screen as it was at that
        # moment, before the next row changes it.
        with super().subTest(msg, **params):
            try:
                yield
            except Exception:
                self._keep_artifacts(re.sub(r"[^\w.-]+", "_", "%s %s" % (msg if isinstance(msg, str) else "", params)))
                raise

    def _keep_artifacts(self, detail=""):
        os.makedirs(ARTIFACTS_DIR, exist_ok=True)
        stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
        base = os.path.join(ARTIFACTS_DIR, "%s%s-%s" % (self.id(), "-" + detail.strip("_")[:80] if detail else "",
                                                      stamp))
        screenshot(base + ".png")
        try:
            with open(base + ".txt", "w") as f:
                f.write("accessibility tree:\n%s\n" % describe_desktop())
                f.write("\nactive window: %r, keyboard focus: %s\n"
                        % (active_window(), xdotool("getwindowfocus", check=False).strip()))
                for fw in self._runs:
                    out, err = fw.output()
                    f.write("\n%s (pid %d, exit %r)\nstdout: %r\nstderr: %r\n"
                            % (fw.executable, fw.pid, fw.proc.poll(), out, err))
                    for window in search_windows(pid=fw.pid, only_visible=False):
                        f.write("  window %d %r WM_STATE %s _NET_WM_STATE %s %s\n"
                                % (window, window_name(window), wm_state(window), sorted(net_wm_state(window)),
                                   client_geometry(window)))
        except Exception as e:
            with open(base + ".txt", "a") as f:
                f.write("\n(could not describe everything: %s)\n" % e)

    # -- common assertions --

    def assertEndsWith(self, fw, code, timeout=EXIT_DEADLINE):
        self.assertEqual(fw.wait_exit(timeout), code, "exit code of %s" % fw.program_file_name)

    def assertButtons(self, fw, enabled, focused="unchecked"):
        self.assertEqual(fw.enabled(), set(enabled), "enabled buttons")
        if focused != "unchecked":
            self.assertEqual(fw.focused_button(), focused, "focused button (None: the window itself)")
