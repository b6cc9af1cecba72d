#!/usr/bin/python3
"""The measuring half of bench/win32/run.sh, for flagwatch.exe against its
Win32 floor under Wine. One subcommand per measurement, each writing JSON;
all but `table` run inside scripts/wine-session.sh.

    harness.py startup EXE_DIR OUT.json RUNS
    harness.py idle    EXE_DIR OUT.json RUN     (RUN is one of RUNS)
    harness.py relay   EXE_DIR OUT.json RUN
    harness.py table   OUTDIR

EXE_DIR holds flagwatch.exe, floor.exe and launch_watch.exe, and before.exe
when flagwatch.exe as it was at an earlier revision is measured too
(bench/before.sh builds it).
"""

import json
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness as common  # noqa: E402  the Linux bench's counters and formatting
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine import WINE, linux_pid, windows_path  # noqa: E402

CLASSES = {"before": "TForm1", "flagwatch": "TForm1", "floor": "TFloor"}
# What each idle and relay run starts: the program and its arguments, in the
# table's order.
RUNS = {"before": ("before", []), "flagwatch": ("flagwatch", []), "floor": ("floor", []),
        "floor-reads": ("floor", ["--reads"])}
RELAY_SECONDS = 5.5


def exe(exe_dir, app):
    return os.path.join(exe_dir, app + ".exe")


def stop(process, app):
    """Ends the Wine process that started `app`, and `app` itself."""
    process.kill()
    subprocess.run([WINE, "taskkill", "/f", "/im", app + ".exe"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def read_comm(pid):
    for _ in range(200):
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
            if comm.endswith(".exe"):
                return comm
        except OSError:
            return None
        time.sleep(0.05)
    return None


def cmd_startup(exe_dir, out, runs):
    folder = common.flag_folder()
    apps = [app for app in CLASSES if os.path.exists(exe(exe_dir, app))]
    times = {app: [] for app in apps}
    watch = exe(exe_dir, "launch_watch")
    for i in range(runs + 1):
        for app in apps:
            done = subprocess.run([WINE, watch, windows_path(exe(exe_dir, app)), CLASSES[app]], cwd=folder,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
            if i > 0:   # the first round only warms up
                times[app].append(float(done.stdout.strip()))
    common.write_json(out, {"runs": runs, "ms": times,
                            "size": {app: os.path.getsize(exe(exe_dir, app)) for app in apps}})


def cmd_idle(exe_dir, out, run):
    app, arguments = RUNS[run]
    folder = common.flag_folder()
    process = subprocess.Popen([WINE, exe(exe_dir, app), *arguments], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # wine64 becomes the Windows process itself.
        pid = process.pid if read_comm(process.pid) == app + ".exe" else linux_pid(app + ".exe")
        time.sleep(common.SETTLE)
        before = common.counters(pid)
        time.sleep(common.IDLE_WINDOW)
        after = common.counters(pid)
        figures = common.idle_figures(pid, before, after)
        figures["memory"] = common.memory(pid)
    finally:
        stop(process, app)
    common.write_json(out, figures)


def set_relay(module):
    """Wine's relay trace of the calls that `module` itself makes, or the
    prefix's default again when module is None."""
    key = r"HKCU\Software\Wine\Debug"
    def reg(*args):
        subprocess.run([WINE, "reg", *args, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if module:
        # Wine ignores RelayFromInclude while RelayFromExclude is there.
        reg("delete", key, "/v", "RelayFromExclude")
        reg("add", key, "/v", "RelayFromInclude", "/t", "REG_SZ", "/d", module)
    else:
        reg("delete", key, "/v", "RelayFromInclude")
    # New processes read these settings when they start.


CALL = re.compile(r"^([0-9.]+):([0-9a-f]+):([0-9a-f]+):(Call|Ret) +(.*)$")


def ticks_of(log_path):
    """The calls made inside each WM_TIMER dispatch, in order; and the calls
    that the program's other threads make from the start of that dispatch
    to the start of the next (a read on a worker), each marked [thread]."""
    ticks, others = [], []
    depth = {}
    timer_thread = None
    with open(log_path, errors="replace") as f:
        for line in f:
            m = CALL.match(line)
            if not m:
                continue
            thread, kind, rest = m.group(3), m.group(4), m.group(5)
            if rest.startswith("window proc") and "msg=WM_TIMER" in rest:
                if kind == "Call":
                    depth[thread] = depth.get(thread, 0) + 1
                    if depth[thread] == 1:
                        ticks.append([])
                        others.append([])
                        timer_thread = thread
                else:
                    depth[thread] = max(0, depth.get(thread, 0) - 1)
                continue
            if kind == "Call" and not rest.startswith("window proc"):
                if depth.get(thread, 0) > 0:
                    ticks[-1].append(rest.split("(")[0])
                elif timer_thread is not None and thread != timer_thread:
                    others[-1].append(f"{rest.split('(')[0]}[{thread}]")
    return ticks, others


def cmd_relay(exe_dir, out, run):
    app, arguments = RUNS[run]
    folder = common.flag_folder()
    log = os.path.join(os.path.dirname(out), f"relay-{run}.log")
    set_relay(app + ".exe")
    try:
        env = dict(os.environ, WINEDEBUG="+timestamp,+pid,+relay")
        with open(log, "w") as trace:
            process = subprocess.Popen([WINE, exe(exe_dir, app), *arguments], cwd=folder, env=env,
                                       stdout=subprocess.DEVNULL, stderr=trace)
            time.sleep(RELAY_SECONDS)
            stop(process, app)
    finally:
        set_relay(None)
    ticks, others = ticks_of(log)
    # The first tick may have begun before the trace settled; take a middle one.
    middle = len(ticks) // 2
    common.write_json(out, {"ticks": len(ticks), "tick": ticks[middle] if ticks else None,
                            "others": others[middle] if ticks else None, "all": ticks})


def cmd_table(outdir):
    def load(name):
        with open(os.path.join(outdir, name)) as f:
            return json.load(f)
    startup = load("startup.json")
    runs = [run for run in RUNS if os.path.exists(os.path.join(outdir, f"idle-{run}.json"))]
    idle = {run: load(f"idle-{run}.json") for run in runs}
    relay = {run: load(f"relay-{run}.json") for run in runs}
    # The ratios are today's flagwatch.exe ÷ each of the others.
    others = [run for run in runs if run != "flagwatch"]

    def row(figure, value, fmt):
        values = {run: value(run) for run in runs}
        return (figure, *[fmt(values[run]) for run in runs],
                *[common.ratio(values["flagwatch"], values[run]) for run in others])

    def startup_row(figure, value, fmt, ratios=True):
        values = {run: value(run) if run in startup["ms"] else None for run in runs}
        return (figure, *["" if values[run] is None else fmt(values[run]) for run in runs],
                *[common.ratio(values["flagwatch"], values[run]) if ratios and values[run] else ""
                  for run in others])

    rows = [
        startup_row("CreateProcessA → main window visible, median of %d" % startup["runs"],
                    lambda r: statistics.median(startup["ms"][r]), lambda v: f"{v:.1f} ms"),
        startup_row("… interquartile range", lambda r: common.quartiles(startup["ms"][r]),
                    lambda v: "%.1f–%.1f ms" % v, ratios=False),
        startup_row("executable size", lambda r: startup["size"][r], lambda v: f"{v / 1024:.0f} KiB"),
        row("processor time in 60 s idle", lambda r: idle[r]["on_cpu_ms"], lambda v: f"{v:.1f} ms"),
        row("main-thread wake-ups in 60 s idle (60 ticks)", lambda r: idle[r]["main_wakeups"], str),
        row("wake-ups of all threads in 60 s idle", lambda r: idle[r]["all_wakeups"], str),
        row("threads (Linux side)", lambda r: len(idle[r]["threads"]), str),
        row("RSS 10 s after start", lambda r: idle[r]["memory"]["Rss"], lambda v: f"{v} KiB"),
        ("Win32 calls of one tick, valid file",
         *[common.compact(relay[r]["tick"] or []) or "none" for r in runs], *[""] * len(others)),
        ("… and of other threads until the next tick",
         *[common.compact(relay[r].get("others") or []) or "none" for r in runs], *[""] * len(others)),
    ]
    names = {"before": "flagwatch.exe before", "flagwatch": "flagwatch.exe", "floor": "floor",
             "floor-reads": "floor reading the flag"}
    revision = os.path.join(outdir, "before-revision")
    if os.path.exists(revision):
        with open(revision) as f:
            names["before"] += f" ({f.read().strip()})"
    head = ["figure"] + [names[run] for run in runs] + [{"before": "÷ before", "floor": "÷ floor",
                                                         "floor-reads": "÷ floor reading"}[run] for run in others]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print("| " + " | ".join(r) + " |")


def main(argv):
    command = argv[1]
    if command == "startup":
        cmd_startup(argv[2], argv[3], int(argv[4]))
    elif command == "idle":
        cmd_idle(argv[2], argv[3], argv[4])
    elif command == "relay":
        cmd_relay(argv[2], argv[3], argv[4])
    elif command == "table":
        cmd_table(argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
