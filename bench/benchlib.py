"""Shared pieces of the bench scripts: a private desktop, the sample server, the program's process tree."""

import os
import selectors
import signal
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_inside_desktop(script, argv):
    """Runs `script argv --inside-desktop` in its own Xvfb + openbox (scripts/desktop); returns its exit code."""
    desktop = os.path.join(ROOT, "scripts", "desktop")
    command = [sys.executable, os.path.abspath(script), "--inside-desktop", *argv]
    return subprocess.run(["bash", desktop, *command]).returncode


def build_tools(build):
    build = os.path.abspath(build)
    tools = {
        "server": os.path.join(build, "sample", "quornel_sample_server"),
        "app": os.path.join(build, "bench", "quornel_bench_app"),
    }
    for path in tools.values():
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} is missing; build with the tests on first")
    return tools


@contextmanager
def sample_server(tools):
    """Serves the sample site on 127.0.0.1; yields its start address."""
    server = subprocess.Popen([tools["server"], "--root", os.path.join(ROOT, "sample", "site")],
                              stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        if not url.startswith("http://127.0.0.1:"):
            sys.exit("the sample server did not start")
        yield url
    finally:
        server.terminate()
        server.wait()


def read_stat(pid):
    """(comm, ppid, utime+stime in clock ticks) or None when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    comm = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is field 3 of stat (the state); utime and stime are fields 14 and 15.
    return comm, int(fields[1]), int(fields[11]) + int(fields[12])


def process_tree(pid):
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = read_stat(int(name))
            if stat:
                children.setdefault(stat[1], []).append(int(name))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


class Program:
    """The program (quornel_bench_app) started maximised on `url`, with a private HOME."""

    def __init__(self, tools, url, flags):
        self._home = tempfile.TemporaryDirectory()
        self._runtime = tempfile.TemporaryDirectory()
        env = dict(os.environ, HOME=self._home.name, XDG_RUNTIME_DIR=self._runtime.name)
        self.proc = subprocess.Popen([tools["app"], url, *flags], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        self._selector = selectors.DefaultSelector()
        self._selector.register(self.proc.stdout, selectors.EVENT_READ)
        self._pending = b""
        self.lines = []

    def read(self, timeout):
        """Collects output lines for up to `timeout` seconds; returns the new ones."""
        new = []
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            for _ in self._selector.select(timeout=min(left, 0.2)):
                self._pending += os.read(self.proc.stdout.fileno(), 65536)
                *complete, self._pending = self._pending.split(b"\n")
                new.extend(line.decode(errors="replace") for line in complete)
        self.lines.extend(new)
        return new

    def wait_until_loaded(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            for line in self.read(0.2):
                if line == "loaded":
                    return
                if line == "failed":
                    break
        raise RuntimeError("the program did not load the sample page")

    def stop(self):
        pids = process_tree(self.proc.pid)
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        # The engine's helper processes outlive the program by a few seconds.
        deadline = time.monotonic() + 8
        for p in pids[1:]:
            while read_stat(p) and time.monotonic() < deadline:
                time.sleep(0.1)
            if read_stat(p):
                try:
                    os.kill(p, signal.SIGKILL)
                except OSError:
                    pass
        self._home.cleanup()
        self._runtime.cleanup()
