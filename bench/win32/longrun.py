#!/usr/bin/python3
"""flagwatch.exe over a long run under Wine, measured from outside: built
with its own timers a hundred times faster (10 ms ticks), started and
sampled by longrun_probe.exe, a Win32 program. Run inside
scripts/wine-session.sh.

    longrun.py EXE_DIR OUT_DIR [REPORTS [TICKS [STALL]]]

EXE_DIR holds flagwatch-fast.exe and longrun_probe.exe. One process goes
through the phases of bench/phases.py, as bench/memory/memory.py does on
Linux: REPORTS (2000) reports dismissed (OK pressed on the newest) as they
come, then TICKS (10 000) ticks each of a valid file, a missing one and a
directory, then STALL (600) seconds of a read of Name.dat that waits (the
share seen through drive Z:, as every folder here). Wine opens the file, and
the directory, on the Linux side at every tick, which is how the ticks are
counted. Every 100 reports, every 1000 ticks and every STALL/60 seconds the
probe samples the Windows figures (private bytes, kernel handles by type,
GDI objects by type, windows, threads), and this side the Linux process that
Wine runs the program in (Private_Dirty and RSS, open descriptors, threads).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
from phases import NAMES, PHASES, STALL_SECONDS, LongRun, growth, number, rollup  # noqa: E402
from wine import WINE, linux_pid, windows_path  # noqa: E402

PROGRAM = "flagwatch-fast.exe"


class Run(LongRun):
    def __init__(self, exe_dir):
        super().__init__(tempfile.mkdtemp(prefix="fw-longrun-"))
        self.probe = subprocess.Popen(
            [WINE, os.path.join(exe_dir, "longrun_probe.exe"), windows_path(os.path.join(exe_dir, PROGRAM)),
             windows_path(self.workdir)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        started = self.read()
        if "pid" not in started:
            raise RuntimeError(f"the probe could not start {PROGRAM}: {started}")
        self.pid = linux_pid(PROGRAM)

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
                        "fds": len(os.listdir(f"/proc/{self.pid}/fd")),
                        "tasks": len(os.listdir(f"/proc/{self.pid}/task"))})
        figures["handles_total"] = sum(figures["handles"].values())
        figures["gdi_total"] = sum(figures["gdi"].values())
        self.samples.append(figures)
        print(json.dumps(figures), flush=True)

    def sample(self, phase, units):
        self.command("sample")
        self.record(phase, units, self.read())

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

    def answer_standing(self):
        while True:
            self.command("sample")
            if self.read()["reports"] == 0:
                return
            self.command("answer")
            self.read()
            time.sleep(0.1)

    def end(self):
        try:
            self.command("close")
            return self.read().get("exit")
        finally:
            self.probe.wait(timeout=30)
            shutil.rmtree(self.workdir, ignore_errors=True)


def main(argv):
    exe_dir, out_dir = argv[1], argv[2]
    reports = int(argv[3]) if len(argv) > 3 else 2000
    ticks = int(argv[4]) if len(argv) > 4 else 10000
    stall = int(argv[5]) if len(argv) > 5 else STALL_SECONDS
    os.makedirs(out_dir, exist_ok=True)
    run = Run(exe_dir)
    exit_code = None
    try:
        run.run_phases(reports, ticks, stall)
    finally:
        exit_code = run.end()
    summary = {}
    for phase, per in PHASES:
        samples = run.samples_of(phase)
        summary[phase] = {
            "units": samples[-1]["units"], "per": per, "first": samples[0], "last": samples[-1],
            "growth": {key: growth(samples, key, per)
                       for key in ("private", "handles_total", "gdi_total", "windows", "private_dirty_kb",
                                   "threads", "fds", "tasks")},
        }
    with open(os.path.join(out_dir, "longrun.json"), "w") as f:
        json.dump({"samples": run.samples, "summary": summary, "exit_code": exit_code, "stalled": run.stalled},
                  f, indent=1)

    n = number
    print("| phase | count | private bytes, first → last | growth (least squares) | kernel handles | GDI objects "
          "| windows, fewest–most | threads, first → last (fewest–most) | Private_Dirty (Linux), first → last "
          "| descriptors (Linux), first → last (fewest–most) | threads (Linux) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")

    def span(values):
        return f"{values[0]} → {values[-1]} ({min(values)}–{max(values)})"

    for phase, s in summary.items():
        first, last, g = s["first"], s["last"], s["growth"]
        samples = run.samples_of(phase)
        windows = [x["windows"] for x in samples]
        grew = "—" if g["private"] is None else f"{n(g['private'], '+')} B per {n(s['per'])}"
        print(f"| {NAMES[phase]} | {n(s['units'])} | {n(first['private'])} → {n(last['private'])} B | {grew} "
              f"| {first['handles_total']} → {last['handles_total']} | {first['gdi_total']} → {last['gdi_total']} "
              f"| {min(windows)}–{max(windows)} | {span([x['threads'] for x in samples])} "
              f"| {n(first['private_dirty_kb'])} → {n(last['private_dirty_kb'])} KiB "
              f"| {span([x['fds'] for x in samples])} | {span([x['tasks'] for x in samples])} |")
    print("| stalled read, as the file system saw it | " + ", ".join(f"{k} {v}" for k, v in run.stalled.items())
          + " |" + " |" * 9)
    print(f"exit code {exit_code}")


if __name__ == "__main__":
    main(sys.argv)
