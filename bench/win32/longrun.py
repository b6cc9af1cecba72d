#!/usr/bin/python3
"""flagwatch.exe over a long run under Wine, measured from outside: built
with its own timers a hundred times faster (10 ms ticks), started and
sampled by longrun_probe.exe, a Win32 program. Run inside
scripts/wine-session.sh.

    longrun.py EXE_DIR OUT_DIR [REPORTS [TICKS]]

EXE_DIR holds flagwatch-fast.exe and longrun_probe.exe. One process goes
through four phases, as bench/memory/memory.py does on Linux:
  reports    no Name.dat, and every report dismissed (OK pressed on the
             newest) as it comes, until REPORTS (2000) have been shown and
             dismissed;
  valid      Name.dat flipped between "1" and "0" every 100 ticks;
  missing    no Name.dat, three reports left standing;
  directory  a directory named Name.dat, the reports still standing;
the last three for TICKS (10 000) ticks each. Ticks are counted through
inotify as closes of Name.dat: Wine opens the file, and the directory, on
the Linux side at every tick. A missing file leaves no trace there, so that
phase runs as long as the valid one took. Every 100 reports and every 1000
ticks the probe samples the Windows figures (private bytes, kernel handles
by type, GDI objects by type, windows), and this side the Linux process that
Wine runs the program in (Private_Dirty and RSS, open descriptors).
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "memory"))
from memory import Closes, rollup  # noqa: E402  the Linux bench's tick counter and smaps reader

WINE = "/usr/lib/wine/wine64"
PROGRAM = "flagwatch-fast.exe"


def windows_path(path):
    """The path as a Windows program sees it, through Wine's Z: drive."""
    return "Z:" + path.replace("/", "\\")


def linux_pid(image):
    """The Linux process that runs the Windows image (its comm, cut at 15 characters)."""
    for _ in range(200):
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/comm") as f:
                        if f.read().strip() == image[:15]:
                            return int(entry)
                except OSError:
                    pass
        time.sleep(0.05)
    raise RuntimeError(f"no process runs {image}")


class Run:
    def __init__(self, exe_dir):
        self.workdir = tempfile.mkdtemp(prefix="fw-longrun-")
        self.probe = subprocess.Popen(
            [WINE, os.path.join(exe_dir, "longrun_probe.exe"), windows_path(os.path.join(exe_dir, PROGRAM)),
             windows_path(self.workdir)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        started = self.read()
        if "pid" not in started:
            raise RuntimeError(f"the probe could not start {PROGRAM}: {started}")
        self.pid = linux_pid(PROGRAM)
        self.closes = Closes(self.workdir)
        self.samples = []
        self.started = time.monotonic()

    def flag(self):
        return os.path.join(self.workdir, "Name.dat")

    def read(self):
        line = self.probe.stdout.readline()
        if not line:
            raise RuntimeError("the probe ended")
        return json.loads(line)

    def command(self, text):
        self.probe.stdin.write(text + "\n")
        self.probe.stdin.flush()

    def record(self, phase, units, figures):
        r = rollup(self.pid)
        figures.update({"phase": phase, "units": units, "seconds": round(time.monotonic() - self.started, 1),
                        "private_dirty_kb": r.get("Private_Dirty"), "rss_kb": r.get("Rss"),
                        "fds": len(os.listdir(f"/proc/{self.pid}/fd"))})
        figures["handles_total"] = sum(figures["handles"].values())
        figures["gdi_total"] = sum(figures["gdi"].values())
        self.samples.append(figures)
        print(json.dumps(figures), flush=True)

    def sample(self, phase, units):
        self.command("sample")
        self.record(phase, units, self.read())

    def samples_of(self, phase):
        return [s for s in self.samples if s["phase"] == phase]

    def dismiss_reports(self, count, every):
        """The probe answers the reports and samples every `every` dismissals."""
        first = None
        self.command(f"reports {count} {every}")
        while True:
            figures = self.read()
            first = figures["dismissed"] if first is None else first
            done = figures["dismissed"] - first
            self.record("reports", done, figures)
            if done >= count:
                return

    def answer_all(self):
        while True:
            self.command("sample")
            if self.read()["reports"] == 0:
                return
            self.command("answer")
            self.read()
            time.sleep(0.1)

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
        try:
            self.command("close")
            return self.read().get("exit")
        finally:
            self.probe.wait(timeout=30)
            shutil.rmtree(self.workdir, ignore_errors=True)


def growth(samples, key, per):
    """Least-squares growth of `key` per `per` units, after the first fifth of
    the phase (the program settling)."""
    points = [(s["units"], s[key]) for s in samples if s.get(key) is not None]
    points = points[len(points) // 5:]
    if len(points) < 3 or len({p[0] for p in points}) < 2:
        return None
    return statistics.linear_regression([p[0] for p in points], [p[1] for p in points]).slope * per


def main(argv):
    exe_dir, out_dir = argv[1], argv[2]
    reports = int(argv[3]) if len(argv) > 3 else 2000
    ticks = int(argv[4]) if len(argv) > 4 else 10000
    os.makedirs(out_dir, exist_ok=True)
    run = Run(exe_dir)
    exit_code = None
    try:
        time.sleep(2)
        run.dismiss_reports(reports, every=100)
        with open(run.flag(), "wb") as f:
            f.write(b"1")
        # Whatever stands from the first phase is answered before the second.
        run.answer_all()
        valid_seconds = run.ticks("valid", ticks, every=1000, flip=True)
        os.remove(run.flag())
        run.timed("missing", valid_seconds, ticks / valid_seconds, every=1000)
        os.mkdir(run.flag())
        run.ticks("directory", ticks, every=1000)
    finally:
        exit_code = run.end()
    summary = {}
    for phase, per in (("reports", 1000), ("valid", 10000), ("missing", 10000), ("directory", 10000)):
        samples = run.samples_of(phase)
        summary[phase] = {
            "units": samples[-1]["units"], "per": per, "first": samples[0], "last": samples[-1],
            "growth": {key: growth(samples, key, per)
                       for key in ("private", "handles_total", "gdi_total", "windows", "private_dirty_kb")},
        }
    with open(os.path.join(out_dir, "longrun.json"), "w") as f:
        json.dump({"samples": run.samples, "summary": summary, "exit_code": exit_code}, f, indent=1)

    def n(x, sign=""):
        return "—" if x is None else f"{x:{sign},.0f}".replace(",", " ")

    names = {"reports": "reports shown and dismissed", "valid": "ticks, valid file (flipping)",
             "missing": "ticks, missing file, 3 reports standing", "directory": "ticks, directory, reports standing"}
    print("| phase | count | private bytes, first → last | growth (least squares) | kernel handles | GDI objects "
          "| windows, fewest–most | Private_Dirty (Linux), first → last |")
    print("|---|---|---|---|---|---|---|---|")
    for phase, s in summary.items():
        first, last, g = s["first"], s["last"], s["growth"]
        windows = [x["windows"] for x in run.samples_of(phase)]
        grew = "—" if g["private"] is None else f"{n(g['private'], '+')} B per {n(s['per'])}"
        print(f"| {names[phase]} | {n(s['units'])} | {n(first['private'])} → {n(last['private'])} B | {grew} "
              f"| {first['handles_total']} → {last['handles_total']} | {first['gdi_total']} → {last['gdi_total']} "
              f"| {min(windows)}–{max(windows)} "
              f"| {n(first['private_dirty_kb'])} → {n(last['private_dirty_kb'])} KiB |")
    print(f"exit code {exit_code}")


if __name__ == "__main__":
    main(sys.argv)
