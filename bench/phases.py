"""The phases of a long run, shared by the Linux memory bench
(memory/memory.py) and the Windows one (win32/longrun.py): one process of
flagwatch with ticks a hundred times faster goes through

  reports    no Name.dat, and every report dismissed as it comes, until
             REPORTS have been shown and dismissed;
  valid      Name.dat flipped between "1" and "0" every 100 ticks;
  missing    no Name.dat, three reports left standing;
  directory  a directory named Name.dat, the reports still standing;
  stall      Name.dat on a share that stops answering: a link to the flag
             file of tests/support/stallfs.py, whose reads wait from a
             moment after the phase starts until STALL seconds have passed;

the three before it for TICKS ticks each. Ticks are counted through inotify
as closes of Name.dat; a missing file leaves no trace there, so that phase
runs as long as the valid one took; the stall is timed, in seconds. Each
bench says how it dismisses reports and what it samples.

The file system holds a read that waits until it is let go, also when the
program that made it is killed, and the kernel does not reap the program
until then; so the stall ends, and the program reads the share once more,
before the run ends the program."""

import ctypes
import os
import statistics
import struct
import sys
import time

_IN_CLOSE_NOWRITE = 0x10
_IN_OPEN = 0x20

PHASES = (("reports", 1000), ("valid", 10000), ("missing", 10000), ("directory", 10000), ("stall", 60))
NAMES = {"reports": "reports shown and dismissed", "valid": "ticks, valid file (flipping)",
         "missing": "ticks, missing file, 3 reports standing", "directory": "ticks, directory, reports standing",
         "stall": "seconds of a read that waits (share stalled)"}
STALL_SECONDS = 600
_SUPPORT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "support")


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
    """The process's /proc/PID/smaps_rollup, in KiB."""
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                out[parts[0].rstrip(":")] = int(parts[1])
    return out


def growth(samples, key, per):
    """Least-squares growth of `key` per `per` units, after the first fifth
    of the phase (the program settling)."""
    points = [(s["units"], s[key]) for s in samples if s.get(key) is not None]
    points = points[len(points) // 5:]
    if len(points) < 3 or len({p[0] for p in points}) < 2:
        return None
    return statistics.linear_regression([p[0] for p in points], [p[1] for p in points]).slope * per


def number(x, sign=""):
    return "—" if x is None else f"{x:{sign},.0f}".replace(",", " ")


class LongRun:
    """One run through the phases, in `workdir`. A bench adds sample(phase,
    units), dismiss_reports(count, every) and answer_standing()."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.closes = Closes(workdir)
        self.samples = []
        self.started = time.monotonic()
        self.stalled = {}

    def flag(self):
        return os.path.join(self.workdir, "Name.dat")

    def samples_of(self, phase):
        return [s for s in self.samples if s["phase"] == phase]

    def run_phases(self, reports, ticks, stall_seconds=STALL_SECONDS):
        time.sleep(2)
        self.dismiss_reports(reports, every=100)
        with open(self.flag(), "wb") as f:
            f.write(b"1")
        # Whatever stands from the first phase is answered before the second.
        self.answer_standing()
        valid_seconds = self.ticks("valid", ticks, every=1000, flip=True)
        os.remove(self.flag())
        self.timed("missing", valid_seconds, ticks / valid_seconds, every=1000)
        os.mkdir(self.flag())
        self.ticks("directory", ticks, every=1000)
        os.rmdir(self.flag())
        self.stall("stall", stall_seconds, every=max(1, stall_seconds // 60))

    def stall(self, phase, seconds, every):
        """Name.dat on the stalling file system for `seconds` of a stalled
        read; the file system's counts of what waited go into self.stalled."""
        sys.path.insert(0, _SUPPORT)
        import stallfs
        with stallfs.StallFS(flag=b"1") as share:
            os.symlink(share.flag_path, self.flag())
            # The share answers at first: the program reads it, and the
            # reports of the directory are answered, so that what stands
            # during the stall is the stall's own.
            self.answer_standing()
            self._wait_for_reads(share, 20)
            share.stall("read")
            before = share.counters()
            began = time.monotonic()
            next_sample = 0
            while (elapsed := time.monotonic() - began) < seconds:
                if elapsed >= next_sample:
                    self.sample(phase, int(elapsed))
                    next_sample += every
                time.sleep(0.05)
            self.sample(phase, seconds)
            after = share.counters()
            self.stalled = {"seconds": seconds, "reads_waiting": after["reads_waiting"],
                            "most_reads_waiting": after["most_reads_waiting"],
                            "opens": after["opens"] - before["opens"], "reads": after["reads"] - before["reads"]}
            share.release()
            # The program reads the share again once it answers.
            self.stalled["recovered"] = self._wait_for_reads(share, 20)
            os.remove(self.flag())
            with open(self.flag(), "wb") as f:
                f.write(b"1")

    @staticmethod
    def _wait_for_reads(share, count, timeout=30.0):
        """Waits until the share has answered `count` reads more; whether it did."""
        start = share.counters()["reads"]
        deadline = time.monotonic() + timeout
        while share.counters()["reads"] - start < count:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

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
