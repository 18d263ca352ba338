#!/usr/bin/env python3
"""Runs inside the bench desktop (see bench/run): starts each program in turn on the same sample page
and prints one table of medians with min-max and ratios. Timings are wall-clock milliseconds from
the moment the process is started."""

import argparse
import json
import os
import queue
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def now_ms():
    return time.time() * 1000.0


class LineReader:
    """Collects the lines of a child's standard output, each stamped with its arrival time."""

    def __init__(self, proc):
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(proc,), daemon=True).start()

    def _read(self, proc):
        for line in proc.stdout:
            self.lines.put(line.strip())

    def drain(self):
        while not self.lines.empty():
            self.lines.get_nowait()

    def wait_for(self, predicate, timeout_s):
        deadline = time.time() + timeout_s
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                break
            found = predicate(line)
            if found is not None:
                return found
        return None


def process_tree(pid):
    """pid and all its descendants that are alive now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        if os.path.exists(f"/proc/{p}"):
            tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def memory_mb(pids):
    pss = rss = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss / 1024.0, rss / 1024.0


def per_thread(pids, read):
    """`read(task folder)` for each thread of `pids`, keyed by (pid, tid); threads gone meanwhile are left out."""
    values = {}
    for p in pids:
        try:
            tasks = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tasks:
            try:
                values[(p, t)] = read(f"/proc/{p}/task/{t}")
            except (OSError, StopIteration, ValueError, IndexError):
                pass
    return values


def read_schedstat(task):
    with open(f"{task}/schedstat") as f:
        return int(f.read().split()[0])


def read_voluntary_switches(task):
    with open(f"{task}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches"))


def cpu_ns(pids):
    """CPU time of each thread of `pids`, in nanoseconds. The scheduler's own count: utime and stime
    come in 10 ms ticks, too coarse to tell a few hundredths of a percent apart over half a minute."""
    return per_thread(pids, read_schedstat)


def wakeups(pids):
    """Voluntary context switches of each thread of `pids`: each is a thread going to sleep, so the
    count over a span is how often the tree woke up and went back to waiting."""
    return per_thread(pids, read_voluntary_switches)


def stop_tree(proc):
    pids = process_tree(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    # Engine helpers outlive their parent by a few seconds; the next run starts only when all are gone.
    deadline = time.time() + 15
    while time.time() < deadline and any(os.path.exists(f"/proc/{p}") for p in pids):
        time.sleep(0.1)
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


class Bench:
    def __init__(self, args):
        self.args = args
        self.url = f"http://127.0.0.1:{args.port}/DemoQuornel"
        self.server = subprocess.Popen(
            [os.path.join(args.build, "sample", "quornel_sample_server"), "--port", str(args.port),
             "--root", args.site, "--report-paint"], stdout=subprocess.PIPE, text=True)
        self.server_out = LineReader(self.server)
        if self.server_out.wait_for(lambda l: l if l.startswith("http://") else None, 10) is None:
            sys.exit(f"bench: the sample server did not start on port {args.port}")
        self.watch = subprocess.Popen([os.path.join(args.build, "bench", "quornel_x_map_watch")],
                                      stdout=subprocess.PIPE, text=True)
        self.maps = LineReader(self.watch)
        if self.maps.wait_for(lambda l: l if l == "ready" else None, 10) is None:
            sys.exit("bench: the X map watch did not start")

        peer = ["chromium", f"--app={self.url}", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--start-maximized"]
        if os.geteuid() == 0:
            peer.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox on
        self.programs = {
            "ours": [os.path.join(args.build, "QuornelDemo")],
            "peer": peer,
            # How an expert would run the peer on a machine without a GPU.
            "peer-nogpu": peer + ["--disable-gpu"],
            "bare": [args.bare, self.url],
            # No page: only its window and its idle CPU are measured.
            "clock": [args.clock],
        }
        if args.baseline:
            # Our program as an earlier commit built it, started the same way.
            self.programs["base"] = [args.baseline]

    def close(self):
        for p in (self.watch, self.server):
            p.terminate()
            p.wait()

    def run_once(self, name, idle=None, home=None, cores=None):
        """One start of `name`. With `home`, on the profile a previous run left there (a warm start);
        the home is kept for the caller, who removes it. `idle` is a (from, to) span in seconds after
        the process started over which CPU and wake-ups are counted; `cores` pins the whole tree."""
        keep = home is not None
        if home is None:
            home = tempfile.mkdtemp(prefix=f"bench-{name}-")
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        cmd = list(self.programs[name])
        if name.startswith("peer"):
            cmd.append(f"--user-data-dir={os.path.join(home, 'profile')}")
        if cores:
            cmd = ["taskset", "-c", cores] + cmd
        self.maps.drain()
        self.server_out.drain()

        start = now_ms()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = {}
        try:
            def mapped(line):
                parts = line.split()
                if len(parts) == 3 and parts[0] == "map" and float(parts[1]) >= start:
                    if int(parts[2]) in process_tree(proc.pid):
                        return float(parts[1])
                return None

            shown = self.maps.wait_for(mapped, 30)
            if shown is None:
                print(f"bench: {name}: no window", file=sys.stderr)
                return None
            result["shown"] = shown - start
            if name != "clock":
                def painted(line):
                    m = re.match(r"paint first-contentful-paint ([0-9.]+)", line)
                    return float(m.group(1)) if m and float(m.group(1)) >= start else None

                paint = self.server_out.wait_for(painted, 30)
                if paint is None:
                    print(f"bench: {name}: no paint reported", file=sys.stderr)
                    return None
                result["paint"] = paint - start
            if idle:
                self.measure_idle(proc, start, idle, result)
            return result
        finally:
            stop_tree(proc)
            if not keep:
                shutil.rmtree(home, ignore_errors=True)

    @staticmethod
    def measure_idle(proc, start_ms, span, result):
        """Memory at the start of the span, then CPU and wake-ups of the whole tree over it."""
        def sleep_until(seconds):
            left = start_ms / 1000.0 + seconds - time.time()
            if left > 0:
                time.sleep(left)

        sleep_until(span[0])
        tree = process_tree(proc.pid)
        result["pss"], result["rss"] = memory_mb(tree)
        cpu_before, wake_before = cpu_ns(tree), wakeups(tree)
        t0 = time.time()
        sleep_until(span[1])
        tree = process_tree(proc.pid)
        cpu_after, wake_after = cpu_ns(tree), wakeups(tree)
        elapsed = time.time() - t0
        result["cpu"] = 100.0 * sum(t - cpu_before.get(k, 0) for k, t in cpu_after.items()) / 1e9 / elapsed
        result["wake"] = sum(n - wake_before.get(k, 0) for k, n in wake_after.items()) / elapsed

    def prompt(self):
        with tempfile.TemporaryDirectory(prefix="bench-prompt-") as home:
            out = subprocess.run([os.path.join(self.args.build, "bench", "quornel_prompt_bench"), self.url, "200"],
                                 capture_output=True, text=True, timeout=300, env=dict(os.environ, HOME=home))
        m = re.search(r"prompt p50 ([0-9.]+) p95 ([0-9.]+) min ([0-9.]+) max ([0-9.]+) n (\d+)", out.stdout)
        if not m:
            print("bench: prompt timing failed\n" + out.stderr[-2000:], file=sys.stderr)
            return None
        return {k: float(v) for k, v in zip(("p50", "p95", "min", "max", "n"), m.groups())}


# key, label, unit, format, target ours/better peer, (floor program, target against it). A string target
# is a difference in percentage points, a number a ratio.
FIGURES = [
    ("shown", "process start → window shown, fresh profile", "ms", "{:.0f}", 0.4, ("clock", None)),
    ("paint", "process start → first paint (page's first-contentful-paint), fresh profile", "ms", "{:.0f}", 0.5,
     ("bare", 1.03)),
    ("warm_shown", "process start → window shown, warm start (yesterday's profile)", "ms", "{:.0f}", 0.4, None),
    ("warm_paint", "process start → first paint, warm start", "ms", "{:.0f}", 0.5, ("bare", 1.03)),
    ("paint2", "process start → first paint on two cores (`taskset -c 0,1`), fresh profile", "ms", "{:.0f}", 0.4,
     ("bare", None)),
    ("pss", "PSS, whole process tree, idle", "MB", "{:.0f}", 0.6, None),
    ("rss", "RSS, whole process tree, idle", "MB", "{:.0f}", None, None),
    # The bare window has no clock: against it, the difference in percentage points counts.
    ("cpu", "idle CPU {idle0:.0f}–{idle1:.0f} s after start, maximised (ours: clock ticking)", "% of a core",
     "{:.3f}", 0.8, ("clock", None)),
    ("wake", "wake-ups {idle0:.0f}–{idle1:.0f} s after start (voluntary context switches, whole tree)", "per s",
     "{:.1f}", None, None),
    ("cpu60", "idle CPU 60–120 s after start", "% of a core", "{:.3f}", None, ("clock", 1.0)),
    ("wake60", "wake-ups 60–120 s after start (whole tree)", "per s", "{:.1f}", None, ("clock", 1.3)),
    ("popup", "private memory growth after 30 popups opened and closed (`bench/popup_memory`)", "MB", "{:+.1f}",
     2.0, None),
    ("popup_later", "the same, 8 s later", "MB", "{:+.1f}", 2.0, None),
]


# What must not have become slower than the earlier build given with --baseline.
BASE_TARGETS = {"shown", "warm_shown", "paint", "warm_paint", "paint2"}


def cell(values, fmt):
    if not values:
        return "–"
    med = statistics.median(values)
    return f"{fmt.format(med)} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def ratio(a, b, target):
    if not a or not b or statistics.median(b) == 0:
        return "–"
    r = statistics.median(a) / statistics.median(b)
    if target is None:
        return f"{r:.2f}"
    return f"{r:.2f} ({'≤' if r <= target else '>'} {target})"


def difference(a, b, target):
    """Percentage points above `b`, against a target such as "+0.03"."""
    if not a or not b:
        return "–"
    d = statistics.median(a) - statistics.median(b)
    limit = float(target)
    return f"{d:+.3f} pp ({'≤' if d <= limit else '>'} {target})"


def better_peer(vals):
    """The peer with the lower median of this figure (lower is better for every figure here)."""
    present = [n for n in ("peer", "peer-nogpu") if vals.get(n)]
    if not present:
        return None
    return min(present, key=lambda n: statistics.median(vals[n]))


def table(results, prompt, args, info):
    base = bool(results.get("base"))
    lines = [
        f"Median (min–max) of {args.runs} runs each after a warm-up, alternating; each run on a fresh "
        f"profile, then again on the profile it left (warm start), then once more pinned to two cores; the "
        f"60–120 s idle rows from {args.long_runs} runs each; {info}.",
        "",
        "| figure | ours | chromium --app | chromium --app --disable-gpu | bare engine window "
        "| Qt window with only a clock (no engine) | ours/better peer (target) | ours against the bare or clock "
        "window (target) |" + (f" ours at {args.baseline_name} | ours/that (target ≤ 1.0) |" if base else ""),
        "|---|---|---|---|---|---|---|---|" + ("---|---|" if base else ""),
    ]
    for key, label, unit, fmt, peer_target, floor in FIGURES:
        vals = {name: [r[key] for r in results[name] if key in r] for name in results}
        if not vals["ours"]:
            continue
        best = better_peer(vals)
        against_peer = ratio(vals['ours'], vals[best], peer_target) if best else "–"
        against_floor = "–"
        if floor:
            other, target = floor
            prefix = "bare " if other == "bare" else "clock "
            if isinstance(target, str):
                against_floor = prefix + difference(vals['ours'], vals[other], target)
            elif vals[other]:
                against_floor = prefix + ratio(vals['ours'], vals[other], target)
        lines.append(f"| {label.format(idle0=args.idle_from, idle1=args.idle_to)} ({unit}) | "
                     f"{cell(vals['ours'], fmt)} | {cell(vals['peer'], fmt)} | {cell(vals['peer-nogpu'], fmt)} | "
                     f"{cell(vals['bare'], fmt)} | {cell(vals['clock'], fmt)} | {against_peer} | {against_floor} |"
                     + (f" {cell(vals['base'], fmt)} | {ratio(vals['ours'], vals['base'], 1.0 if key in BASE_TARGETS else None)} |"
                        if base else ""))
    if prompt:
        lines.append(f"| prompt: close request → dialog shown, {prompt['n']:.0f} openings (ms) | "
                     f"p50 {prompt['p50']:.1f}, p95 {prompt['p95']:.1f} ({prompt['min']:.1f}–{prompt['max']:.1f}) "
                     f"| – | – | – | – | p95 target ≤ 30 | – |")
    return "\n".join(lines)


def update_readme(path, text):
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        readme = f.read()
    begin, end = "<!-- bench-table -->", "<!-- /bench-table -->"
    if begin not in readme or end not in readme:
        return
    head, rest = readme.split(begin, 1)
    tail = rest.split(end, 1)[1]
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"{head}{begin}\n{text}\n{end}{tail}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--clock", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--readme")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--idle-from", type=float, default=10.0, help="idle span's start, seconds after start")
    parser.add_argument("--idle-to", type=float, default=25.0, help="idle span's end, seconds after start")
    parser.add_argument("--long-runs", type=int, default=3,
                        help="runs of ours and the clock window idling 60–120 s after start (0: none)")
    parser.add_argument("--popups-json", help="figures written by bench/popup_memory --json")
    parser.add_argument("--programs", default=None,
                        help="which to start, comma-separated (a quick look at one change: ours,bare)")
    parser.add_argument("--no-prompt", action="store_true", help="leave out the prompt timing")
    parser.add_argument("--baseline", help="our program as an earlier commit built it (bench/run --baseline REV)")
    parser.add_argument("--baseline-name", default="the earlier commit")
    args = parser.parse_args()

    bench = Bench(args)
    chosen = [n for n in (args.programs or ",".join(bench.programs)).split(",") if n]
    unknown = [n for n in chosen if n not in bench.programs]
    if unknown:
        bench.close()
        sys.exit(f"bench: unknown program {', '.join(unknown)}; known: {', '.join(bench.programs)}")
    results = {name: [] for name in bench.programs}
    span = (args.idle_from, args.idle_to)
    try:
        for name in chosen:
            print(f"bench: warm-up {name}", file=sys.stderr)
            bench.run_once(name)
        for i in range(args.runs):
            for name in chosen:
                # A fresh profile, then the same program again on what that run left, as every
                # start after the first day is.
                home = tempfile.mkdtemp(prefix=f"bench-{name}-")
                try:
                    r = bench.run_once(name, idle=span, home=home)
                    warm = bench.run_once(name, home=home) if r and name != "clock" else None
                finally:
                    shutil.rmtree(home, ignore_errors=True)
                if r and warm:
                    r["warm_shown"], r["warm_paint"] = warm["shown"], warm["paint"]
                if r and name != "clock":
                    pinned = bench.run_once(name, cores="0,1")
                    if pinned:
                        r["paint2"] = pinned["paint"]
                print(f"bench: run {i + 1} {name}: {r}", file=sys.stderr)
                if r:
                    results[name].append(r)
        # Long after start, when the start's own work is over: what the program costs all day.
        for i in range(args.long_runs):
            for name in [n for n in ("ours", "base", "clock") if n in chosen]:
                r = bench.run_once(name, idle=(60.0, 120.0))
                print(f"bench: long idle run {i + 1} {name}: {r}", file=sys.stderr)
                if r:
                    results[name].append({"cpu60": r["cpu"], "wake60": r["wake"]})
        prompt = None if args.no_prompt or "ours" not in chosen else bench.prompt()
    finally:
        bench.close()

    if args.popups_json and os.path.exists(args.popups_json):
        with open(args.popups_json) as f:
            popups = json.load(f)
        for name, key in (("ours", "ours"), ("peer-nogpu", "peer")):
            for after, later in popups.get(key, []):
                results[name].append({"popup": after, "popup_later": later})

    chromium = subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.strip()
    info = (f"{chromium}, Qt WebEngine of Qt {qt_version()}, {len(os.sched_getaffinity(0))} cores, "
            f"Xvfb + openbox, {'root' if os.geteuid() == 0 else 'normal user'}")
    text = table(results, prompt, args, info)
    print(text)
    with open(os.path.join(args.build, "bench-table.md"), "w", encoding="utf-8") as f:
        f.write(text + "\n")
    # Only a run of everything stands in the README.
    if args.readme and args.programs is None and prompt:
        update_readme(args.readme, text)


def qt_version():
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6webenginecore6"],
                             capture_output=True, text=True).stdout
        return out.split("+")[0].replace("-final", "") or "?"
    except OSError:
        return "?"


if __name__ == "__main__":
    main()
