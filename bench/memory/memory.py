#!/usr/bin/python3
"""Memory over a long run, measured from outside: flagwatch built with the
bench's timer, a hundred times faster (10 ms ticks), with the accessibility
bridge on. Run inside scripts/xsession.sh.

    memory.py EXE OUT_DIR [REPORTS [TICKS]]

One process goes through four phases:
  reports    no Name.dat, and every report dismissed with Return as it comes,
             until REPORTS (2000) have been shown and dismissed;
  valid      Name.dat flipped between "1" and "0" every 100 ticks;
  missing    no Name.dat, three reports left standing;
  directory  a directory named Name.dat, the reports still standing;
the last three for TICKS (10 000) ticks each. Ticks are counted through
inotify as closes of Name.dat; the missing file leaves no trace there, so
that phase runs as long as the valid one took. Every so often the bytes
that malloc has handed out (mallstat.so, preloaded), the private dirty
memory and the resident size are sampled.
"""

import ctypes
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import xlite  # noqa: E402

_IN_CLOSE_NOWRITE = 0x10
_IN_OPEN = 0x20


class Closes:
    """Counts closes of Name.dat (file or directory) after a read. The opens
    are watched too, though not counted: the kernel merges an event into an
    identical one still waiting to be read, and an open between two closes
    keeps them apart."""

    def __init__(self, directory):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        self._libc.inotify_add_watch(self._fd, os.fsencode(directory), _IN_OPEN | _IN_CLOSE_NOWRITE)
        self.count = 0

    def drain(self):
        while True:
            try:
                data = os.read(self._fd, 65536)
            except BlockingIOError:
                return self.count
            offset = 0
            while offset + 16 <= len(data):
                _wd, mask, _cookie, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].split(b"\0", 1)[0]
                offset += 16 + length
                if name == b"Name.dat" and mask & _IN_CLOSE_NOWRITE:
                    self.count += 1


def rollup(pid):
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                out[parts[0].rstrip(":")] = int(parts[1])
    return out


def malloc_in_use(path):
    try:
        with open(path) as f:
            return int(dict(line.split() for line in f)["inuse"])
    except (OSError, KeyError, ValueError):
        return None


class Run:
    def __init__(self, exe, out_dir):
        self.workdir = tempfile.mkdtemp(prefix="fw-memory-")
        self.stat = os.path.join(out_dir, "mallstat")
        env = dict(os.environ, MALLSTAT_FILE=self.stat, LD_PRELOAD=os.path.join(os.path.dirname(exe), "libmallstat.so"))
        self.proc = subprocess.Popen([exe], cwd=self.workdir, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid
        self.display = xlite.Display()
        self.closes = Closes(self.workdir)
        self.samples = []
        self.started = time.monotonic()

    def flag(self):
        return os.path.join(self.workdir, "Name.dat")

    def sample(self, phase, units):
        time.sleep(0.15)  # a fresh figure from mallstat
        r = rollup(self.pid)
        self.samples.append({"phase": phase, "units": units, "seconds": round(time.monotonic() - self.started, 1),
                             "malloc_in_use": malloc_in_use(self.stat), "private_dirty_kb": r.get("Private_Dirty"),
                             "rss_kb": r.get("Rss")})
        print(json.dumps(self.samples[-1]), flush=True)

    def reports(self):
        """The program's report boxes on screen, and the active window."""
        boxes = []
        for window in self.display.clients():
            pids = self.display.cardinals(window, "_NET_WM_PID")
            if pids and pids[0] == self.pid and self.display.string(window, "WM_NAME") != "Form1":
                boxes.append(window)
        return boxes, self.display.active()

    def dismiss_reports(self, count, every):
        dismissed = 0
        seen = []
        last_key = (None, 0.0)
        while dismissed < count:
            boxes, active = self.reports()
            # A box that leaves the client list has been dismissed.
            dismissed += len([w for w in seen if w not in boxes])
            seen = boxes
            now = time.monotonic()
            if boxes and active in boxes and (last_key[0] != active or now - last_key[1] > 0.5):
                self.display.key("Return")
                last_key = (active, now)
            if dismissed >= len(self.samples_of("reports")) * every:
                self.sample("reports", dismissed)
            time.sleep(0.003)
        self.sample("reports", dismissed)

    def samples_of(self, phase):
        return [s for s in self.samples if s["phase"] == phase]

    def ticks(self, phase, ticks, every, flip=False):
        start = self.closes.drain()
        began = time.monotonic()
        next_sample = 0
        value = b"1"
        while self.closes.drain() - start < ticks:
            done = self.closes.count - start
            if done >= next_sample:
                self.sample(phase, done)
                next_sample += every
            if flip and done // 100 % 2 != (value == b"0"):
                value = b"0" if value == b"1" else b"1"
                with open(self.flag() + ".new", "wb") as f:
                    f.write(value)
                os.rename(self.flag() + ".new", self.flag())
            time.sleep(0.05)
        self.sample(phase, self.closes.drain() - start)
        return time.monotonic() - began

    def timed(self, phase, seconds, ticks_per_second, every):
        began = time.monotonic()
        next_sample = 0
        while time.monotonic() - began < seconds:
            done = int((time.monotonic() - began) * ticks_per_second)
            if done >= next_sample:
                self.sample(phase, done)
                next_sample += every
            time.sleep(0.05)
        self.sample(phase, int(seconds * ticks_per_second))

    def end(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)
        shutil.rmtree(self.workdir, ignore_errors=True)


def growth(samples, per):
    """Least-squares growth of malloc's bytes in use per `per` units, after the
    first fifth of the phase (the allocator settling)."""
    points = [(s["units"], s["malloc_in_use"]) for s in samples if s["malloc_in_use"] is not None]
    points = points[len(points) // 5:]
    if len(points) < 3:
        return None
    return statistics.linear_regression([p[0] for p in points], [p[1] for p in points]).slope * per


def main(argv):
    exe, out_dir = argv[1], argv[2]
    reports = int(argv[3]) if len(argv) > 3 else 2000
    ticks = int(argv[4]) if len(argv) > 4 else 10000
    os.makedirs(out_dir, exist_ok=True)
    run = Run(exe, out_dir)
    try:
        time.sleep(2)
        run.dismiss_reports(reports, every=100)
        with open(run.flag(), "wb") as f:
            f.write(b"1")
        # Whatever stands from the first phase is answered before the second.
        while run.reports()[0]:
            run.display.key("Return")
            time.sleep(0.1)
        valid_seconds = run.ticks("valid", ticks, every=1000, flip=True)
        os.remove(run.flag())
        run.timed("missing", valid_seconds, ticks / valid_seconds, every=1000)
        os.mkdir(run.flag())
        run.ticks("directory", ticks, every=1000)
    finally:
        run.end()
    summary = {}
    for phase, per in (("reports", 1000), ("valid", 10000), ("missing", 10000), ("directory", 10000)):
        samples = run.samples_of(phase)
        summary[phase] = {
            "units": samples[-1]["units"],
            "first": samples[0], "last": samples[-1],
            "growth_bytes_per": per,
            "growth_bytes": growth(samples, per),
        }
    with open(os.path.join(out_dir, "memory.json"), "w") as f:
        json.dump({"samples": run.samples, "summary": summary}, f, indent=1)
    print("| phase | count | malloc in use, first → last | growth (least squares) | RSS first → last |")
    print("|---|---|---|---|---|")
    names = {"reports": "reports shown and dismissed", "valid": "ticks, valid file (flipping)",
             "missing": "ticks, missing file, 3 reports standing", "directory": "ticks, directory, reports standing"}
    for phase, s in summary.items():
        g = s["growth_bytes"]
        def n(x, sign=""):
            return f"{x:{sign},.0f}".replace(",", " ")
        grew = "—" if g is None else f"{n(g, '+')} B per {n(s['growth_bytes_per'])}"
        print(f"| {names[phase]} | {n(s['units'])} | {n(s['first']['malloc_in_use'])} → "
              f"{n(s['last']['malloc_in_use'])} B | {grew} | {n(s['first']['rss_kb'])} → {n(s['last']['rss_kb'])} KiB |")


if __name__ == "__main__":
    main(sys.argv)
