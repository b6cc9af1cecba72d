#!/usr/bin/python3
"""The measuring half of bench/win32/run.sh, for flagwatch.exe against its
Win32 floor under Wine. One subcommand per measurement, each writing JSON;
all but `table` run inside scripts/wine-session.sh.

    harness.py startup EXE_DIR OUT.json RUNS
    harness.py idle    EXE_DIR OUT.json APP     (APP is flagwatch or floor)
    harness.py relay   EXE_DIR OUT.json APP
    harness.py table   OUTDIR

EXE_DIR holds flagwatch.exe, floor.exe and launch_watch.exe.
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

CLASSES = {"flagwatch": "TForm1", "floor": "TFloor"}
# What each idle and relay run starts: the program and its arguments.
RUNS = {"flagwatch": ("flagwatch", []), "floor": ("floor", []), "floor-reads": ("floor", ["--reads"])}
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
    times = {"flagwatch": [], "floor": []}
    watch = exe(exe_dir, "launch_watch")
    for i in range(runs + 1):
        for app in ("flagwatch", "floor"):
            done = subprocess.run([WINE, watch, windows_path(exe(exe_dir, app)), CLASSES[app]], cwd=folder,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
            if i > 0:   # the first round only warms up
                times[app].append(float(done.stdout.strip()))
    common.write_json(out, {"runs": runs, "ms": times,
                            "size": {app: os.path.getsize(exe(exe_dir, app)) for app in CLASSES}})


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
    """The calls made inside each WM_TIMER dispatch, in order."""
    ticks = []
    depth = {}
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
                else:
                    depth[thread] = max(0, depth.get(thread, 0) - 1)
                continue
            if kind == "Call" and depth.get(thread, 0) > 0 and not rest.startswith("window proc"):
                ticks[-1].append(rest.split("(")[0])
    return ticks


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
    ticks = ticks_of(log)
    # The first tick may have begun before the trace settled; take a middle one.
    common.write_json(out, {"ticks": len(ticks), "tick": ticks[len(ticks) // 2] if ticks else None,
                            "all": ticks})


def cmd_table(outdir):
    def load(name):
        with open(os.path.join(outdir, name)) as f:
            return json.load(f)
    startup = load("startup.json")
    idle = {run: load(f"idle-{run}.json") for run in RUNS}
    relay = {run: load(f"relay-{run}.json") for run in RUNS}
    fw, fl = startup["ms"]["flagwatch"], startup["ms"]["floor"]
    def row(figure, value, fmt):
        values = [value(run) for run in RUNS]
        cells = [fmt(v) for v in values]
        return (figure, *cells, common.ratio(values[0], values[1]), common.ratio(values[0], values[2]))
    rows = [
        ("CreateProcessA → main window visible, median of %d" % startup["runs"],
         f"{statistics.median(fw):.1f} ms", f"{statistics.median(fl):.1f} ms", "",
         common.ratio(statistics.median(fw), statistics.median(fl)), ""),
        ("… interquartile range", "%.1f–%.1f ms" % common.quartiles(fw), "%.1f–%.1f ms" % common.quartiles(fl), "", "", ""),
        ("executable size", f"{startup['size']['flagwatch'] / 1024:.0f} KiB", f"{startup['size']['floor'] / 1024:.0f} KiB",
         "", common.ratio(startup["size"]["flagwatch"], startup["size"]["floor"]), ""),
        row("processor time in 60 s idle", lambda r: idle[r]["on_cpu_ms"], lambda v: f"{v:.1f} ms"),
        row("main-thread wake-ups in 60 s idle (60 ticks)", lambda r: idle[r]["main_wakeups"], str),
        row("wake-ups of all threads in 60 s idle", lambda r: idle[r]["all_wakeups"], str),
        row("RSS 10 s after start", lambda r: idle[r]["memory"]["Rss"], lambda v: f"{v} KiB"),
        ("Win32 calls of one tick, valid file",
         *[common.compact(relay[r]["tick"] or []) or "none" for r in RUNS], "", ""),
    ]
    print("| figure | flagwatch.exe | floor | floor reading the flag | ÷ floor | ÷ floor reading |")
    print("|---|---|---|---|---|---|")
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
