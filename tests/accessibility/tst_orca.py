#!/usr/bin/python3
"""What Orca, the desktop's screen reader, says of the program's questions.

Runs Orca for real in a private D-Bus session with its own accessibility bus; its speech goes
through speech-dispatcher and espeak-ng to a null sound device, and its debug log records every
utterance ("SPEECH OUTPUT: '...'"). Serves a page on 127.0.0.1, starts the real program
(QUORNEL_TEST_APP), raises the page's alert and the exit question through the accessibility
tree, and checks that Orca speaks their messages. Needs a desktop on DISPLAY; exits 77 (skipped)
where Orca or speech-dispatcher is not installed.
"""
import http.server
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tst_accessibility as tree  # noqa: E402  (the tree helpers and the bus start)

TITLE = tree.TITLE
EXIT_PROMPT = "确认退出系统？"
ALERT_TEXT = "保存成功"
# The page shows its alert once the test lets it (/go answers 1).
PAGE = ("""<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>登记</title></head>
<body><h1>设备登记</h1><script>
const poll = setInterval(async () => {
  if ((await (await fetch('/go')).text()) !== '1') return;
  clearInterval(poll);
  alert('%s');
}, 200);
</script></body></html>""" % ALERT_TEXT).encode()
SKIP = 77

# /usr/bin/orca's own main(), less the refusal to run beside another Orca of the user (they have
# buses of their own) and the process name "orca" (by which another Orca's --replace finds it).
ORCA_LAUNCH = """
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("orca_command", "/usr/bin/orca")
command = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(command)
command.otherOrcas = lambda: []
command.setProcessName = lambda name: None
sys.exit(command.main())
"""

SPEECHD_CONF = """AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "zh"
"""


class Page(http.server.BaseHTTPRequestHandler):
    go = False

    def do_GET(self):
        body = (b"1" if Page.go else b"0") if self.path == "/go" else PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Speech:
    """Orca's utterances, read from its debug log as they come."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                return re.findall(r"SPEECH OUTPUT: (.*)", log.read())
        except FileNotFoundError:
            return []

    def mark(self):
        return len(self.lines())

    def since(self, mark):
        return self.lines()[mark:]

    def wait_for(self, mark, text, timeout=15):
        return tree.wait_for(lambda: any(text in line for line in self.since(mark)), timeout)


def speech_home(home):
    """A home whose sound goes nowhere and whose speech-dispatcher speaks with espeak-ng."""
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    conf = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(conf)
    with open(os.path.join(conf, "speechd.conf"), "w") as f:
        f.write(SPEECHD_CONF)


def stop_speech_dispatcher(runtime):
    """Orca's speech client started speech-dispatcher for this run; its pid file is in the run's folder."""
    try:
        with open(os.path.join(runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")) as f:
            pid = int(f.read().split()[0])
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError, IndexError):
        pass


def stop(process, timeout=10):
    """Ends a process this run started, by its PID: asked first, then killed."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    # Without a speech module Orca waits for speech for ever; without these it is not tested.
    needed = ("/usr/bin/orca", "/usr/bin/speech-dispatcher", "/usr/lib/speech-dispatcher-modules/sd_espeak-ng")
    missing = [p for p in needed if not os.path.exists(p)]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing))
        return SKIP
    app_path = os.environ["QUORNEL_TEST_APP"]
    home = tempfile.mkdtemp(prefix="quornel-orca-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    speech_home(home)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               GSETTINGS_BACKEND="memory", LANG="C.UTF-8")
    env.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)
    bus_pid = tree.start_bus(env)
    os.environ.update({k: env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR")})
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/DemoQuornel" % server.server_address[1]
    log = os.path.join(home, "orca.log")
    speech = Speech(log)
    orca = app = None
    try:
        if not tree.check(tree.wait_for(lambda: tree.accessibility_bus_up(env), 30), "the accessibility bus is up"):
            return 1
        import pyatspi  # connects to the accessibility bus of the session above
        prefs = os.path.join(home, "orca-prefs")
        os.mkdir(prefs)
        orca = subprocess.Popen(["/usr/bin/python3", "-c", ORCA_LAUNCH, "-u", prefs, "--debug-file=" + log], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        if not tree.check(speech.wait_for(0, "", 30) is not None, "Orca starts and speaks"):
            return 1
        with open(os.path.join(home, "program.log"), "wb") as output:
            app = subprocess.Popen([app_path, url], env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
                                   stdout=output, stderr=subprocess.STDOUT)
        run(pyatspi, app, speech)
        print("\nEverything Orca said:")
        for line in speech.lines():
            print("  " + line)
        if tree.failures:
            with open(os.path.join(home, "program.log"), errors="replace") as output:
                print("\nThe program's output:\n" + output.read()[-4000:])
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        stop(orca)
        stop_speech_dispatcher(runtime)
        server.shutdown()
        launcher.terminate()
        launcher.wait()
        os.kill(bus_pid, signal.SIGTERM)
        shutil.rmtree(home, ignore_errors=True)
    if tree.failures:
        print("%d check(s) failed" % len(tree.failures))
        return 1
    print("all checks passed")
    return 0


def window_saying(pyatspi, accessible, main, text):
    """The program's top-level window, other than the main one, that shows `text`."""
    for w in tree.top_windows(accessible):
        if w != main and "showing" in tree.states(pyatspi, w):
            if tree.find(w, lambda n: tree.name(n) == text or n.description == text):
                return w
    return None


def run(pyatspi, app, speech):
    check = tree.check
    accessible = tree.wait_for(lambda: tree.application(pyatspi, app.pid), 30)
    if not check(accessible is not None, "the program is on the accessibility bus"):
        return
    main = tree.wait_for(lambda: next((w for w in tree.top_windows(accessible) if tree.name(w) == TITLE
                                       and "showing" in tree.states(pyatspi, w)), None), 30)
    if not check(main is not None, "its main window is showing"):
        return
    heading = tree.wait_for(lambda: tree.find(main, lambda n: tree.role(n) == "heading"
                                              and tree.name(n) == "设备登记"), 30)
    if not check(heading is not None, "the page is in the tree"):
        return

    # The page's alert: its text is read as it appears.
    mark = speech.mark()
    Page.go = True
    alert = tree.wait_for(lambda: window_saying(pyatspi, accessible, main, ALERT_TEXT), 15)
    if check(alert is not None, "the page's alert " + ALERT_TEXT + " is showing"):
        check(speech.wait_for(mark, ALERT_TEXT) is not None,
              "Orca speaks the alert's text %s (said: %s)" % (ALERT_TEXT, speech.since(mark)))
        ok = tree.find(alert, lambda n: tree.role(n) == "push button" and tree.name(n) == "确定")
        if check(ok is not None, "the alert has its button 确定"):
            tree.press(ok)
            check(tree.wait_for(lambda: window_saying(pyatspi, accessible, main, ALERT_TEXT) is None, 10) is not None,
                  "确定 closes the alert")

    # The exit question, asked through the caption's close button.
    caption = tree.find(main, lambda n: tree.role(n) in ("panel", "title bar", "text") and tree.name(n) == TITLE
                        and tree.find_all(n, lambda b: tree.role(b) == "push button"))
    close = caption and tree.find(caption, lambda n: tree.role(n) == "push button" and tree.name(n) == "关闭")
    if not check(bool(close), "the caption has its button 关闭"):
        return
    mark = speech.mark()
    tree.press(close)
    prompt = tree.wait_for(lambda: window_saying(pyatspi, accessible, main, EXIT_PROMPT), 15)
    if not check(prompt is not None, "关闭 shows the exit question"):
        return
    check(speech.wait_for(mark, EXIT_PROMPT) is not None,
          "Orca speaks the exit question %s (said: %s)" % (EXIT_PROMPT, speech.since(mark)))
    ok = tree.find(prompt, lambda n: tree.role(n) == "push button" and tree.name(n) == "确定")
    if check(ok is not None, "the exit question has its button 确定"):
        tree.press(ok)
        try:
            code = app.wait(15)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "确定 ends the program with exit code 0 (%s)" % code)


if __name__ == "__main__":
    sys.exit(main())
