#!/usr/bin/python3
"""Memory over a long run, measured from outside: flagwatch built with the
bench's timer, a hundred times faster (10 ms ticks), with the accessibility
bridge on. Run inside scripts/xsession.sh.

    memory.py EXE OUT_DIR [REPORTS [TICKS [STALL]]]

One process goes through the phases of bench/phases.py: REPORTS (2000)
reports dismissed with Return as they come, then TICKS (10 000) ticks each
of a valid file, a missing one and a directory, then STALL (600) seconds of
a read of Name.dat that waits. Every so often the bytes that malloc has
handed out (mallstat.so, preloaded), the private dirty memory, the resident
size, the threads and the open descriptors are sampled.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import xlite  # noqa: E402
from phases import NAMES, PHASES, STALL_SECONDS, LongRun, growth, number, rollup  # noqa: E402


def malloc_in_use(path):
    try:
        with open(path) as f:
            return int(dict(line.split() for line in f)["inuse"])
    except (OSError, KeyError, ValueError):
        return None


class Run(LongRun):
    def __init__(self, exe, out_dir):
        super().__init__(tempfile.mkdtemp(prefix="fw-memory-"))
        self.stat = os.path.join(out_dir, "mallstat")
        env = dict(os.environ, MALLSTAT_FILE=self.stat, LD_PRELOAD=os.path.join(os.path.dirname(exe), "libmallstat.so"))
        self.proc = subprocess.Popen([exe], cwd=self.workdir, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid
        self.display = xlite.Display()

    def sample(self, phase, units):
        time.sleep(0.15)  # a fresh figure from mallstat
        r = rollup(self.pid)
        self.samples.append({"phase": phase, "units": units, "seconds": round(time.monotonic() - self.started, 1),
                             "malloc_in_use": malloc_in_use(self.stat), "private_dirty_kb": r.get("Private_Dirty"),
                             "rss_kb": r.get("Rss"), "threads": len(os.listdir(f"/proc/{self.pid}/task")),
                             "fds": len(os.listdir(f"/proc/{self.pid}/fd"))})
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

    def answer_standing(self):
        while self.reports()[0]:
            self.display.key("Return")
            time.sleep(0.1)

    def end(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)
        shutil.rmtree(self.workdir, ignore_errors=True)


def main(argv):
    exe, out_dir = argv[1], argv[2]
    reports = int(argv[3]) if len(argv) > 3 else 2000
    ticks = int(argv[4]) if len(argv) > 4 else 10000
    stall = int(argv[5]) if len(argv) > 5 else STALL_SECONDS
    os.makedirs(out_dir, exist_ok=True)
    run = Run(exe, out_dir)
    try:
        run.run_phases(reports, ticks, stall)
    finally:
        run.end()
    summary = {}
    for phase, per in PHASES:
        samples = run.samples_of(phase)
        summary[phase] = {
            "units": samples[-1]["units"],
            "first": samples[0], "last": samples[-1],
            "growth_bytes_per": per,
            "growth_bytes": growth(samples, "malloc_in_use", per),
        }
    with open(os.path.join(out_dir, "memory.json"), "w") as f:
        json.dump({"samples": run.samples, "summary": summary, "stalled": run.stalled}, f, indent=1)
    print("| phase | count | malloc in use, first → last | growth (least squares) | RSS first → last "
          "| threads, first → last (fewest–most) | descriptors, first → last (fewest–most) |")
    print("|---|---|---|---|---|---|---|")
    for phase, s in summary.items():
        g = s["growth_bytes"]
        grew = "—" if g is None else f"{number(g, '+')} B per {number(s['growth_bytes_per'])}"
        counts = {key: [x[key] for x in run.samples_of(phase)] for key in ("threads", "fds")}
        print(f"| {NAMES[phase]} | {number(s['units'])} | {number(s['first']['malloc_in_use'])} → "
              f"{number(s['last']['malloc_in_use'])} B | {grew} | {number(s['first']['rss_kb'])} → "
              f"{number(s['last']['rss_kb'])} KiB | "
              + " | ".join(f"{c[0]} → {c[-1]} ({min(c)}–{max(c)})" for c in counts.values()) + " |")
    print("| stalled read, as the file system saw it | " + ", ".join(f"{k} {v}" for k, v in run.stalled.items())
          + " | | | | | |")


if __name__ == "__main__":
    main(sys.argv)
