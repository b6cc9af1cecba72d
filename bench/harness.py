#!/usr/bin/python3
"""The measuring half of bench/run.sh: one subcommand per measurement, each
writing its figures as JSON, and `table`, which prints them side by side.

    harness.py micro    BUILD OUT.json
    harness.py startup  BUILD OUT.json RUNS        (inside an X session)
    harness.py idle     BUILD OUT.json APP         (inside an X session; APP is one of programs())
    harness.py latency  BUILD OUT.json FLIPS APP   (inside an X session; APP is flagwatch or before)
    harness.py opens    FILE OUT.log               (used by latency)
    harness.py table    OUTDIR

With $FLAGWATCH_BEFORE set to the path of flagwatch as it was at an earlier
revision (bench/before.sh builds it), that program is measured too, as
"before", next to today's.

Standard library only, apart from pyatspi for `latency`; run it with Debian's
/usr/bin/python3, which is the one that has pyatspi.
"""

import ctypes
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

INTERVAL = 1.0          # both programs' timer, in seconds
SETTLE = 10.0           # seconds after start at which memory is read and the idle window opens
IDLE_WINDOW = 60.0      # length of the idle window, seconds
STRACE_SECONDS = 7.5    # how long strace stays attached
CLK_TCK = os.sysconf("SC_CLK_TCK")


def programs(build):
    """The programs measured, in the table's order."""
    apps = {}
    if os.environ.get("FLAGWATCH_BEFORE"):
        apps["before"] = os.environ["FLAGWATCH_BEFORE"]
    apps["flagwatch"] = os.path.join(build, "flagwatch", "flagwatch")
    apps["floor"] = os.path.join(build, "floor", "floor")
    return apps


def flag_folder(content=b"1"):
    """A fresh folder to run a program in, holding Name.dat with `content`."""
    folder = tempfile.mkdtemp(prefix="flagwatch-bench.")
    if content is not None:
        with open(os.path.join(folder, "Name.dat"), "wb") as f:
            f.write(content)
    return folder


def write_json(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)


def end(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# ---------------------------------------------------------------- micro

def strace_counts(command):
    """Per-call counts of one run under strace -c."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        subprocess.run(["strace", "-f", "-c", "-U", "name,calls", "-o", out.name] + command,
                       check=True, stdout=subprocess.DEVNULL)
        counts = {}
        for line in out.read().splitlines():
            fields = line.split()
            if len(fields) == 2 and fields[1].isdigit() and fields[0] != "total":
                counts[fields[0]] = int(fields[1])
        return counts


def cmd_micro(build, out):
    bench = os.path.join(build, "tick_bench")
    batches, ticks = 7, 100000
    timed = subprocess.run([bench, "time", str(batches), str(ticks)], check=True,
                           capture_output=True, text=True).stdout.split()
    ns = [float(x) for x in timed]
    # strace -c counts the start-up too; the difference of two runs leaves the ticks alone.
    small, large = 1000, 11000
    a = strace_counts([bench, "count", str(small)])
    b = strace_counts([bench, "count", str(large)])
    per_tick = {name: (b.get(name, 0) - a.get(name, 0)) / (large - small) for name in set(a) | set(b)}
    # The bench's own wait for each read to end yields the processor; that is
    # the bench's, not the tick's.
    per_tick = {k: v for k, v in per_tick.items() if abs(v) > 1e-9 and k != "sched_yield"}
    write_json(out, {
        "ns_per_tick": ns,
        "syscalls_per_tick": sum(per_tick.values()),
        "calls": per_tick,
    })


# ---------------------------------------------------------------- startup

def cmd_startup(build, out, runs):
    watch = os.path.join(build, "window_watch")
    apps = programs(build)
    folder = flag_folder()
    keys = ("viewable_ms", "viewable_cpu_ms", "frame_ms", "frame_cpu_ms")
    result = {name: {**{k: [] for k in keys}, "late": 0} for name in apps}
    order = list(apps)
    # One unrecorded start of each first, so that every recorded one finds the
    # files in the page cache and the fonts' caches built. The programs take
    # turns, in one order and then in the reverse.
    try:
        for i in range(runs + 1):
            for name in (order if i % 2 == 0 else order[::-1]):
                run = subprocess.run([watch, apps[name]], cwd=folder, capture_output=True, text=True)
                if run.returncode != 0:
                    result[name]["failed"] = result[name].get("failed", 0) + 1
                    sys.stderr.write(run.stderr)
                    continue
                fields = dict(f.split("=", 1) for f in run.stdout.split())
                if i > 0:
                    for k in keys:
                        result[name][k].append(int(fields[k.replace("_ms", "_ns")]) / 1e6)
                    result[name]["late"] += fields["viewable_how"] == "late"
                time.sleep(0.3)
    finally:
        shutil.rmtree(folder)
    write_json(out, result)


# ---------------------------------------------------------------- idle and strace

def memory(pid):
    """RSS and PSS of the whole process, and PSS by what is mapped: each file
    by its name, anonymous memory as [anon], [heap] and [stack]."""
    figures = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss"):
                figures[key] = int(rest.split()[0])
    by_mapping = {}
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+$", fields[0]):
                current = fields[5] if len(fields) > 5 else "[anon]"
            elif fields[0] == "Pss:":
                by_mapping[current] = by_mapping.get(current, 0) + int(fields[1])
    figures["pss_by_mapping"] = by_mapping
    return figures


def counters(pid):
    """Processor time and context switches: the process's, its main thread's,
    and the sum over its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime = int(fields[11]), int(fields[12])   # fields 14 and 15 of stat(5)
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        switches = {}
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    key, value = line.split(":")
                    switches[key.split("_")[0]] = int(value)
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            on_cpu_ns = int(f.read().split()[0])
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            comm = f.read().strip()
        threads[tid] = {"switches": switches["voluntary"] + switches["nonvoluntary"],
                        "voluntary": switches["voluntary"], "on_cpu_ns": on_cpu_ns, "comm": comm}
    return {"t": time.monotonic(), "cpu_ticks": utime + stime, "threads": threads}


def idle_figures(pid, before, after):
    main = str(pid)
    tids = set(before["threads"]) & set(after["threads"])
    return {
        "seconds": after["t"] - before["t"],
        "cpu_ms": (after["cpu_ticks"] - before["cpu_ticks"]) * 1000 / CLK_TCK,
        "on_cpu_ms": sum(after["threads"][t]["on_cpu_ns"] - before["threads"][t]["on_cpu_ns"] for t in tids) / 1e6,
        "main_wakeups": after["threads"][main]["switches"] - before["threads"][main]["switches"],
        "main_voluntary": after["threads"][main]["voluntary"] - before["threads"][main]["voluntary"],
        "all_wakeups": sum(after["threads"][t]["switches"] - before["threads"][t]["switches"] for t in tids),
        "threads": {t: {"comm": after["threads"][t]["comm"],
                        "wakeups": after["threads"][t]["switches"] - before["threads"][t]["switches"]}
                    for t in sorted(tids, key=int)},
        "threads_changed": set(before["threads"]) != set(after["threads"]),
    }


LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(.*)$")


def parse_strace(path, pid):
    """The system calls of an strace -f -ttt log: (tid, start time, name, text),
    one entry per call, resumed halves and signals left out."""
    calls = []
    with open(path) as f:
        for raw in f:
            m = LINE.match(raw.rstrip("\n"))
            if not m:
                continue
            tid, t, text = int(m.group(1)), float(m.group(2)), m.group(3)
            if text.startswith(("<...", "+++", "---")):
                continue
            name = text.split("(", 1)[0]
            if name == "restart_syscall":   # the call that the attach itself interrupted
                continue
            calls.append((tid, t, name, text))
    return calls


def short(call, pid):
    tid, _, name, text = call
    label = name
    m = re.search(r"= -1 (E[A-Z]+)", text)
    if m:
        label += f"→{m.group(1)}"
    if name in ("poll", "ppoll") and "Timeout" in text:
        label += "→timeout"
    return label if tid == pid else f"{label}[{tid}]"


def tick_calls(path, pid):
    """Splits a trace into the main thread's wake-ups, which start after a gap of
    more than a third of the interval; counts every thread's calls from the start
    of the first whole wake-up to the start of the last, and the ticks there, which
    the precise timer puts a whole interval apart."""
    calls = parse_strace(path, pid)
    starts = []
    last = None
    for tid, t, _, _ in calls:
        if tid != pid:
            continue
        if last is None or t - last > INTERVAL / 3:
            starts.append(t)
        last = t
    if len(starts) < 3:
        return {"error": f"only {len(starts)} wake-ups in the trace"}
    first, final = starts[0], starts[-1]
    ticks = round((final - first) / INTERVAL)
    inside = [c for c in calls if first <= c[1] < final]
    # One tick's calls, as a sequence: the middle whole wake-up.
    k = (len(starts) - 1) // 2
    one = [short(c, pid) for c in calls if starts[k] <= c[1] < starts[k + 1]]
    by_name = {}
    for c in inside:
        by_name[c[2]] = by_name.get(c[2], 0) + 1
    return {
        "ticks": ticks,
        "wakeups": len(starts) - 1,
        "calls": len(inside),
        "per_tick": len(inside) / ticks if ticks else None,
        "by_name_per_tick": {n: v / ticks for n, v in sorted(by_name.items())},
        "one_tick": one,
    }


def strace_window(pid, label, folder):
    log = os.path.join(folder, f"strace-{label}.log")
    subprocess.run(["timeout", "-s", "INT", str(STRACE_SECONDS),
                    "strace", "-f", "-ttt", "-qq", "-s", "40", "-p", str(pid), "-o", log],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = tick_calls(log, pid)
    result["log"] = log
    return result


def cmd_idle(build, out, app):
    folder = flag_folder()
    logs = os.path.join(os.path.dirname(os.path.abspath(out)), f"logs-{app}")
    os.makedirs(logs, exist_ok=True)
    start = time.monotonic()
    process = subprocess.Popen([programs(build)[app]], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(max(0.0, start + SETTLE - time.monotonic()))
        mem = memory(process.pid)
        before = counters(process.pid)
        time.sleep(max(0.0, before["t"] + IDLE_WINDOW - time.monotonic()))
        after = counters(process.pid)
        result = {"memory_kib": mem, "idle": idle_figures(process.pid, before, after)}
        result["strace_valid"] = strace_window(process.pid, "valid", logs)
        if app != "floor":
            # Without the file every tick fails; once the bound of standing
            # reports is reached, a tick is the failing open alone and nothing
            # more is shown. That steady state is what is traced.
            os.unlink(os.path.join(folder, "Name.dat"))
            time.sleep(5 * INTERVAL)
            result["strace_missing"] = strace_window(process.pid, "missing", logs)
        result["exited_early"] = process.poll() is not None
    finally:
        end(process)
        shutil.rmtree(folder)
    write_json(out, result)


# ---------------------------------------------------------------- latency

def cmd_opens(path, out):
    """Writes the wall-clock time of every open of `path`, one a line, until
    killed: when each tick begins. A process of its own, blocked in read, so
    that nothing else it does can delay the reading."""
    libc = ctypes.CDLL(None, use_errno=True)
    in_open = 0x20
    fd = libc.inotify_init1(0o2000000)   # IN_CLOEXEC
    if fd < 0 or libc.inotify_add_watch(fd, path.encode(), in_open) < 0:
        raise OSError(ctypes.get_errno(), "inotify")
    with open(out, "w", buffering=1) as log:
        print("ready", file=log)
        while True:
            events = len(os.read(fd, 65536)) // 16
            now = time.time()
            for _ in range(events):
                print(f"{now:.6f}", file=log)


def a11y_bus_address():
    return subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                          check=True, capture_output=True, text=True).stdout.strip()


def read_times(path, pattern=None):
    times = []
    with open(path) as f:
        for line in f:
            if pattern is None:
                if re.match(r"^\d+\.\d+$", line.strip()):
                    times.append(float(line))
            else:
                m = pattern.search(line)
                if m:
                    times.append(float(m.group(1)))
    return times


def first_in(times, after, until):
    return next((t for t in times if after < t <= until), None)


def cmd_latency(build, out, flips, app="flagwatch"):
    import pyatspi
    from gi.repository import GLib

    folder = flag_folder(b"1")
    path = os.path.join(folder, "Name.dat")
    logs = os.path.join(os.path.dirname(os.path.abspath(out)), f"logs-latency-{app}")
    os.makedirs(logs, exist_ok=True)
    opens_log, bus_log = os.path.join(logs, "opens.log"), os.path.join(logs, "a11y-bus.log")
    # Opened once and written in place, a single byte at offset 0: a tick sees
    # either the old byte or the new one, never an empty file.
    writer = os.open(path, os.O_WRONLY)
    process = subprocess.Popen([programs(build)[app]], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    helpers = []
    rng = random.Random()
    # Wall-clock times throughout, to line up with dbus-monitor's.
    state = {"value": b"1", "written": None, "flips": [], "missed": 0, "timeout": None}
    loop_error = []

    def find_buttons():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid:
                buttons = {}
                stack = [app]
                while stack:
                    node = stack.pop()
                    for child in node:
                        if child is None:
                            continue
                        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                            buttons[child.name] = child
                        stack.append(child)
                if "1" in buttons and "0" in buttons:
                    return buttons
        return None

    def shown_value(buttons):
        one = buttons["1"].getState().contains(pyatspi.STATE_SENSITIVE)
        zero = buttons["0"].getState().contains(pyatspi.STATE_SENSITIVE)
        return b"1" if one and not zero else b"0" if zero and not one else None

    def schedule_flip():
        # A random wait of 0.3 to 1.3 intervals after the last change was seen:
        # each write lands at a random phase of the timer.
        GLib.timeout_add(int(rng.uniform(0.3, 1.3) * INTERVAL * 1000), flip)

    def flip():
        if len(state["flips"]) + state["missed"] >= flips:
            pyatspi.Registry.stop()
            return False
        state["value"] = b"0" if state["value"] == b"1" else b"1"
        os.pwrite(writer, state["value"], 0)
        state["written"] = time.time()
        state["timeout"] = GLib.timeout_add(int(3 * INTERVAL * 1000), missed)
        return False

    def missed():
        state["missed"] += 1
        state["written"] = None
        schedule_flip()
        return False

    def on_event(event):
        now = time.time()
        if state["written"] is None:
            return
        name = event.source.name if event.source is not None else None
        # The shown value changes when the button of the written value becomes
        # sensitive or the other one stops being so; the first of these counts.
        wanted = {b"1": {("1", 1), ("0", 0)}, b"0": {("0", 1), ("1", 0)}}[state["value"]]
        if (name, event.detail1) not in wanted:
            return
        GLib.source_remove(state["timeout"])
        state["flips"].append((state["written"], now))
        state["written"] = None
        schedule_flip()

    final = None
    try:
        buttons = None
        deadline = time.monotonic() + 30
        while buttons is None and time.monotonic() < deadline:
            time.sleep(0.2)
            try:
                buttons = find_buttons()
            except Exception as e:   # the bus may not know the program yet
                loop_error[:] = [repr(e)]
        if buttons is None:
            raise RuntimeError(f"flagwatch's buttons never showed on the accessibility bus {loop_error}")
        while shown_value(buttons) != b"1":   # the first tick has read the "1"
            time.sleep(0.1)
        helpers.append(subprocess.Popen([sys.executable, os.path.abspath(__file__), "opens", path, opens_log]))
        helpers.append(subprocess.Popen(
            ["dbus-monitor", "--address", a11y_bus_address(),
             "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'"],
            stdout=open(bus_log, "w"), stderr=subprocess.DEVNULL))
        while not (os.path.exists(opens_log) and open(opens_log).read().startswith("ready")):
            time.sleep(0.05)
        time.sleep(0.5)
        pyatspi.Registry.registerEventListener(on_event, "object:state-changed:sensitive",
                                               "object:state-changed:enabled")
        schedule_flip()
        pyatspi.Registry.start()
        final = shown_value(buttons)
    finally:
        for helper in helpers:
            helper.terminate()
            helper.wait()
        end(process)
        os.close(writer)
        shutil.rmtree(folder)

    opens = read_times(opens_log)
    signals = read_times(bus_log, re.compile(r"^signal time=(\d+\.\d+) .*member=StateChanged"))
    samples = []
    for written, seen in state["flips"]:
        opened = first_in(opens, written, seen)
        on_bus = first_in(signals, written, seen)
        samples.append({
            "latency_ms": (seen - written) * 1000,
            "wait_for_tick_ms": (opened - written) * 1000 if opened else None,
            "tick_to_bus_ms": (on_bus - opened) * 1000 if opened and on_bus else None,
            "bus_to_reader_ms": (seen - on_bus) * 1000 if on_bus else None,
        })
    write_json(out, {"samples": samples, "missed": state["missed"],
                     "final_state_matches": final == state["value"]})


# ---------------------------------------------------------------- table

def load(outdir, name):
    try:
        with open(os.path.join(outdir, name)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def load_text(outdir, name):
    try:
        with open(os.path.join(outdir, name)) as f:
            return f.read()
    except OSError:
        return None


def fmt(x, digits=1):
    """A figure for the table: thousands grouped with a space, whole numbers
    without decimals, the rest with `digits` of them."""
    if x is None:
        return "—"
    if abs(x) >= 1000:
        return f"{x:,.0f}".replace(",", " ")
    if isinstance(x, int):
        return str(x)
    return f"{x:.{digits}f}"


def ratio(a, b):
    if a is None or b in (None, 0):
        return "—"
    return f"{a / b:.2f}×"


def compact(seq):
    """a, a, a, b → a×3, b"""
    out = []
    for item in seq:
        if out and out[-1][0] == item:
            out[-1][1] += 1
        else:
            out.append([item, 1])
    return ", ".join(f"{x}×{n}" if n > 1 else x for x, n in out)


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


COLUMNS = ("before", "flagwatch", "floor")   # the table's order; "before" only when measured


def cmd_table(outdir):
    # Each row: (figure, {program: cell}, {program: value for the ratios}, how).
    # The ratios are today's flagwatch ÷ the earlier revision's and ÷ the floor.
    rows = []

    def row(figure, cells, values=None, how=""):
        rows.append((figure, cells, values or {}, how))

    st = load(outdir, "startup.json")
    if st:
        apps = [a for a in COLUMNS if a in st]
        for key, label, how in (("viewable", "start-up: exec → main window viewable", "VisibilityNotify"),
                                ("frame", "start-up: exec → first frame drawn", "DAMAGE")):
            medians = {a: statistics.median(st[a][key + "_ms"]) for a in apps}
            row(label + ", median ms", {a: fmt(medians[a]) for a in apps}, medians,
                f"n={len(st['flagwatch'][key + '_ms'])} each, {how}")
            spread = {}
            for a in apps:
                values = st[a][key + "_ms"]
                q = quartiles(values)
                spread[a] = f"{fmt(q[0])}–{fmt(q[1])} / {fmt(min(values))}–{fmt(max(values))}"
            row("  spread: IQR / min–max ms", spread)
            cpu = {a: statistics.median(st[a][key + "_cpu_ms"]) for a in apps}
            row("  processor time used by then, median ms", {a: fmt(cpu[a]) for a in apps}, cpu,
                "all threads, schedstat")
        if any(st[a].get("failed") for a in apps):
            row("  runs that failed (left out)", {a: str(st[a].get("failed", 0)) for a in apps})
        if any(st[a]["late"] for a in apps):
            row("  runs timed late (upper bounds)", {a: str(st[a]["late"]) for a in apps})

    idle = {a: load(outdir, f"idle-{a}.json") for a in COLUMNS}
    idle = {a: v for a, v in idle.items() if v}
    if "flagwatch" in idle and "floor" in idle:
        apps = list(idle)
        for key, label in (("Rss", "memory at 10 s: RSS KiB"), ("Pss", "memory at 10 s: PSS KiB")):
            values = {a: idle[a]["memory_kib"][key] for a in apps}
            row(label, {a: fmt(v) for a, v in values.items()}, values, "/proc/PID/smaps_rollup")
        floor_pss = idle["floor"]["memory_kib"]["pss_by_mapping"]
        own = {"flagwatch": "program file", "floor": "program file"}
        parts = {}
        for a in apps:
            if a == "floor":
                continue
            pss = idle[a]["memory_kib"]["pss_by_mapping"]
            merged = {}
            for k in set(pss) | set(floor_pss):
                name = os.path.basename(k) if k.startswith("/") else k
                merged[own.get(name, name)] = merged.get(own.get(name, name), 0) + pss.get(k, 0) - floor_pss.get(k, 0)
            top = sorted(merged.items(), key=lambda kv: -kv[1])[:6]
            parts[a] = ", ".join(f"{k} {v:+d}" for k, v in top)
        row("  PSS over the floor, largest parts KiB", parts, how="/proc/PID/smaps by mapping")
        i = {a: idle[a]["idle"] for a in apps}
        ticks = {a: round(i[a]["seconds"] / INTERVAL) for a in apps}
        cpu = {a: i[a]["cpu_ms"] for a in apps}
        row("idle 60 s: processor time ms (utime+stime)", {a: fmt(v, 0) for a, v in cpu.items()}, cpu,
            f"/proc/PID/stat, in {1000 // CLK_TCK} ms steps")
        on_cpu = {a: i[a]["on_cpu_ms"] for a in apps}
        row("idle 60 s: on-CPU time ms, all threads", {a: fmt(v, 2) for a, v in on_cpu.items()}, on_cpu,
            "/proc/PID/task/*/schedstat; µs per tick: "
            + ", ".join(f"{on_cpu[a] * 1000 / ticks[a]:.0f}" for a in apps))
        main_wakeups = {a: i[a]["main_wakeups"] for a in apps}
        row("idle 60 s: main-thread wake-ups / ticks expected",
            {a: f"{main_wakeups[a]} / {ticks[a]}" for a in apps}, main_wakeups,
            "ctxt switches vol.+nonvol. = "
            + ", ".join(f"{i[a]['main_voluntary']}+{i[a]['main_wakeups'] - i[a]['main_voluntary']}" for a in apps)
            + f", {i['flagwatch']['seconds']:.1f} s")
        all_wakeups = {a: i[a]["all_wakeups"] for a in apps}
        row("idle 60 s: wake-ups, all threads", {a: fmt(v) for a, v in all_wakeups.items()}, all_wakeups,
            "threads: " + ", ".join(str(len(i[a]["threads"])) for a in apps))
        floor_trace = idle["floor"]["strace_valid"]
        traces = {}
        for label, key in (("valid file", "strace_valid"), ("missing file", "strace_missing")):
            # The floor reads no file: its one trace stands in both rows.
            traces[label] = {a: idle[a].get(key, {"error": "not traced"}) if a != "floor" else floor_trace
                             for a in apps}
            ok = {a: t for a, t in traces[label].items() if "error" not in t}
            note = "strace -f -p; ticks/main-thread wake-ups: " + ", ".join(
                f"{t['ticks']}/{t['wakeups']}" for t in ok.values())
            if label == "missing file":
                note += "; 3 reports standing"
            per_tick = {a: t["per_tick"] for a, t in ok.items()}
            row(f"syscalls per tick, {label} (whole process)",
                {a: fmt(t["per_tick"], 2) if "error" not in t else t["error"] for a, t in traces[label].items()},
                per_tick, note)
        for label in ("valid file", "missing file"):
            row(f"  one tick's calls, {label}",
                {a: compact(t["one_tick"]) for a, t in traces[label].items()
                 if "error" not in t and (a != "floor" or label == "valid file")},
                how="[tid] = another thread")

    lat = {a: load(outdir, f"latency-{a}.json") for a in COLUMNS}
    lat = {a: v for a, v in lat.items() if v and v["samples"]}
    if lat:
        ms = {a: [x["latency_ms"] for x in v["samples"]] for a, v in lat.items()}
        medians = {a: statistics.median(v) for a, v in ms.items()}
        row("write → AT-SPI state change (reader): median / max ms",
            {a: f"{fmt(medians[a])} / {fmt(max(ms[a]))}" for a in lat}, medians,
            "flips at random phases, missed: " + ", ".join(
                f"{len(ms[a])}, {lat[a]['missed']}" for a in lat) + "; pyatspi")
        for key, label, how in (
                ("wait_for_tick_ms", "  of which write → tick's open (the timer)", "inotify IN_OPEN"),
                ("tick_to_bus_ms", "  of which tick's open → signal on the a11y bus", "dbus-monitor"),
                ("bus_to_reader_ms", "  of which a11y bus → reader's callback", "")):
            part = {a: [x[key] for x in v["samples"] if x[key] is not None] for a, v in lat.items()}
            part = {a: p for a, p in part.items() if p}
            if part:
                medians = {a: statistics.median(p) for a, p in part.items()}
                row(label + ": median / max ms",
                    {a: f"{fmt(medians[a], 2)} / {fmt(max(p), 2)}" for a, p in part.items()}, medians,
                    f"{how}{', ' if how else ''}flips: " + ", ".join(str(len(p)) for p in part.values()))

    mi = load(outdir, "micro.json")
    if mi:
        ns = mi["ns_per_tick"]
        row("microbenchmark: ns per tick (a read on the worker and back, valid file)", {"flagwatch": fmt(statistics.median(ns), 0)},
            how=f"today's only; median of {len(ns)} batches, range {fmt(min(ns), 0)}–{fmt(max(ns), 0)}")
        calls = ", ".join(f"{k} {v:g}" for k, v in sorted(mi["calls"].items()))
        row("microbenchmark: syscalls per tick", {"flagwatch": fmt(mi["syscalls_per_tick"], 2)}, how=calls)

    start, finish = load_text(outdir, "loadavg-start"), load_text(outdir, "loadavg-end")
    if start and finish:
        row("machine load (1-min loadavg) at start / end", {"flagwatch": f"{start.split()[0]} / {finish.split()[0]}"},
            how="other work on the machine skews times")

    measured = [a for a in COLUMNS if any(a in cells for _, cells, _, _ in rows)]
    revision = (load_text(outdir, "before-revision") or "").strip()
    names = {"before": f"before ({revision})" if revision else "before", "flagwatch": "flagwatch", "floor": "floor"}
    head = ["figure"] + [names[a] for a in measured]
    if "before" in measured:
        head.append("÷ before")
    head += ["÷ floor", "how"]
    lines = []
    for figure, cells, values, how in rows:
        line = [figure] + [cells.get(a, "—") for a in measured]
        if "before" in measured:
            line.append(ratio(values.get("flagwatch"), values.get("before")) if values else "")
        line += [ratio(values.get("flagwatch"), values.get("floor")) if values else "", how]
        lines.append(line)
    widths = [max(len(r[i]) for r in lines + [head]) for i in range(len(head))]
    rule = "+-" + "-+-".join("-" * w for w in widths) + "-+"
    print(rule)
    print("| " + " | ".join(head[i].ljust(widths[i]) for i in range(len(head))) + " |")
    print(rule)
    for line in lines:
        print("| " + " | ".join(line[i].ljust(widths[i]) for i in range(len(head))) + " |")
    print(rule)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[1], [os.path.abspath(a) if i < 2 else a for i, a in enumerate(argv[2:])]
    if command == "micro":
        cmd_micro(*args[:2])
    elif command == "startup":
        cmd_startup(args[0], args[1], int(args[2]))
    elif command == "idle":
        cmd_idle(*args[:3])
    elif command == "latency":
        cmd_latency(args[0], args[1], int(args[2]), *args[3:4])
    elif command == "opens":
        cmd_opens(argv[2], argv[3])
    elif command == "table":
        cmd_table(args[0])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
