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
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tst_accessibility as tree  # noqa: E402  (the tree helpers and the bus start)

TITLE = tree.TITLE
PASSWORD = "secret"
# The page runs each script the test hands it (/action) after it loaded, once; the sign-in page
# answers 401 with the same page, so that the test goes on from there after 取消.
PAGE = """<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>登记</title></head>
<body><h1>设备登记</h1><label>设备编号 <input id="number"></label><script>
let done = null;  // a page loaded again does not run what the one before it ran
setInterval(async () => {
  const [id, ...script] = (await (await fetch('/action')).text()).split('\\n');
  if (done === null) done = id;
  if (id === done) return;
  done = id;
  eval(script.join('\\n'));
}, 200);
</script></body></html>""".encode()
# What the server answers at /busy while its application restarts.
BUSY_PAGE = """<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>维护</title></head>
<body><h1>系统正在重新启动</h1></body></html>""".encode()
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
    action = (0, "")
    polls = 0
    busy = False

    @staticmethod
    def hand(script):
        """Hands the page a script to run. A page that has just loaded takes the action of its first
        poll as already done: one poll from now on first, so that this one is new to it."""
        polled = Page.polls
        tree.wait_for(lambda: Page.polls > polled or None, 10)
        Page.action = (Page.action[0] + 1, script)

    def do_GET(self):
        if self.path in ("/report.txt", "/broken.bin"):
            return self.download()
        status = 200
        if self.path == "/action":
            Page.polls += 1
            body = ("%d\n%s" % Page.action).encode()
        elif self.path == "/busy" and Page.busy:
            body = BUSY_PAGE
            status = 503
        else:
            body = PAGE
            if self.path == "/signin":
                status = 401
        self.send_response(status)
        if status == 401:
            self.send_header("WWW-Authenticate", 'Basic realm="demo"')
        if status == 503:
            self.send_header("Retry-After", "30")
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_HEAD(self):
        """The program asks a page that the server stood in for how long to wait (its Retry-After)."""
        busy = self.path == "/busy" and Page.busy
        self.send_response(503 if busy else 200)
        if busy:
            self.send_header("Retry-After", "30")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def download(self):
        """A file to save: whole, or one the server ends after its first kilobyte, however often asked."""
        whole = self.path == "/report.txt"
        body = "设备清单\n".encode() if whole else b"x" * 200000
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", 'attachment; filename="%s"' % self.path[1:])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body if whole else body[:1024])
        self.wfile.flush()
        self.close_connection = True

    def log_message(self, *args):
        pass


class Speech:
    """Orca's utterances, read from its debug log as they come."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        """The utterances, each without the voice that Orca logs after it."""
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                return re.findall(r"SPEECH OUTPUT: '(.*?)'(?:\{.*\}| .*)?$", log.read(), re.M)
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
    # Servers the scenes started, on ports of their own.
    servers = []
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
        run(pyatspi, app, speech, servers)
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
        for other in [server] + servers:
            other.shutdown()
            other.server_close()
        launcher.terminate()
        launcher.wait()
        os.kill(bus_pid, signal.SIGTERM)
        if os.environ.get("QUORNEL_ORCA_LOG") and os.path.exists(log):
            # Orca's whole debug log and the program's output, for a closer look.
            shutil.copy(log, os.environ["QUORNEL_ORCA_LOG"])
            shutil.copy(os.path.join(home, "program.log"), os.environ["QUORNEL_ORCA_LOG"] + ".program")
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
            if tree.find(w, lambda n: text in (tree.name(n), n.description)):
                return w
    return None


def keys(*names):
    """Key presses to the window that has the keyboard, as a user types them."""
    for name in names:
        if name.startswith("type:"):
            subprocess.run(["xdotool", "type", "--delay", "150", name[5:]], check=True)
        else:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


class Scene:
    """One window or notice: what raises it, what Orca must say as it appears (each once), the
    steps then taken (keys, and what Orca must say to them), what it must never say, and the keys
    that close it."""

    def __init__(self, name, script, shows, said, steps=(), never=(), close=("Escape",), counts=None):
        self.name, self.script, self.shows, self.said = name, script, shows, said
        self.counts = dict({text: 1 for text in said}, **(counts or {}))
        self.steps, self.never, self.close = steps, never, close


SCENES = [
    Scene("alert", "alert('保存成功')", "保存成功", ["保存成功", "确定 push button"], close=("Return",)),
    Scene("confirm", "confirm('确认删除该设备？')", "确认删除该设备？", ["确认删除该设备？", "确定 push button"]),
    # The message, then the field it names.
    Scene("prompt", "prompt('请输入设备编号', '')", "请输入设备编号", ["请输入设备编号", "请输入设备编号 text"],
          counts={"请输入设备编号": 2}),
    # What is typed into 密码： is never spoken, only that a character came.
    Scene("sign-in", "location.href = '/signin'", "127.0.0.1 要求登录：demo",
          ["登录 dialog", "127.0.0.1 要求登录：demo", "用户名： text"],
          # One character at a time, each once Orca has said the one before: typed blind, Orca
          # itself now and then drops an echo of a run of keys (5 of 6, twice in 11 runs).
          steps=[(("Tab",), ["密码： password text"])] + [(("type:" + c,), ["●"]) for c in PASSWORD]
          # Back to its start, where Orca asks for the word at the caret: a mask character, read out.
          + [(("Home",), ["●"])],
          never=list(PASSWORD) + [PASSWORD]),
]


def utterance(line):
    return line.strip().rstrip(".").strip()


def spoken_count(lines, text):
    """How many of Orca's utterances say `text`."""
    return sum(1 for line in lines if text in line)


def play(pyatspi, accessible, main, speech, scene):
    check = tree.check
    mark = speech.mark()
    Page.hand(scene.script)
    window = tree.wait_for(lambda: window_saying(pyatspi, accessible, main, scene.shows), 20)
    if not check(window is not None, "%s: the window saying %s is showing" % (scene.name, scene.shows)):
        return False
    for text in scene.said:
        check(speech.wait_for(mark, text) is not None, "%s: Orca says %r" % (scene.name, text))
    for step_keys, step_said in scene.steps:
        step = speech.mark()
        keys(*step_keys)
        for count, text in enumerate(step_said, 1):
            check(tree.wait_for(lambda: spoken_count(speech.since(step), text) >= count, 15) is not None,
                  "%s: after %s, Orca says %r (%d)" % (scene.name, step_keys, text, count))
    keys(*scene.close)
    gone = tree.wait_for(lambda: window_saying(pyatspi, accessible, main, scene.shows) is None, 20)
    check(gone is not None, "%s: %s closes it" % (scene.name, scene.close))
    said = speech.since(mark)
    for text, count in scene.counts.items():
        check(spoken_count(said, text) == count,
              "%s: %r is said %d time(s) (%d)" % (scene.name, text, count, spoken_count(said, text)))
    for text in scene.never:
        check(not any(utterance(line) == text for line in said), "%s: Orca never says %r" % (scene.name, text))
    print("  %s: Orca said %s" % (scene.name, said), flush=True)
    return gone is not None


def renderers(pid):
    """The page renderers among the processes the program started (the engine's zygote's children)."""
    parents, commands = {}, {}
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as f:
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                commands[int(entry)] = f.read()
        except (OSError, ValueError, IndexError):
            continue

    def descends(p):
        while p in parents and p > 1:
            p = parents[p]
            if p == pid:
                return True
        return False
    return [p for p, command in commands.items() if b"--type=renderer" in command and descends(p)]


def crash_renderer(app):
    """Kills the page's renderer, a process the program started for this run."""
    pids = tree.wait_for(lambda: renderers(app.pid), 20) or []
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return bool(pids)


def shows_text(pyatspi, node, text):
    """Whether `text` is in a node reached through showing nodes only, as a screen reader reads."""
    if "showing" not in tree.states(pyatspi, node):
        return False
    if text in (tree.name(node), tree.text_of(node) or ""):
        return True
    return any(child is not None and shows_text(pyatspi, child, text) for child in tree.children(node))


def play_crashes(pyatspi, accessible, app, main, speech):
    """The page's renderer dies, and again: what is said of the notices, and Return on the second."""
    check = tree.check
    reloaded = "此页面已停止运行，已重新加载。"
    mark = speech.mark()
    if not check(crash_renderer(app), "crash: the page's renderer is killed"):
        return
    check(speech.wait_for(mark, reloaded, 30) is not None,
          "crash: Orca announces %s (%s)" % (reloaded, speech.since(mark)))
    check(tree.wait_for(lambda: shows_text(pyatspi, main, reloaded), 10) is not None,
          "crash: the tree holds the notice")
    close = tree.find(main, lambda n: tree.role(n) == "push button" and tree.name(n).startswith("关闭")
                      and tree.name(n) != "关闭" and "showing" in tree.states(pyatspi, n))
    check(close is not None and tree.name(close) == "关闭此提示",
          "crash: the notice's button says what it closes (%r)" % (close and tree.name(close)))

    # Orca is back in the page loaded again, on its document, when its new renderer dies too: the
    # notice takes the page's place and the keyboard goes to it, and Orca asks after the page.
    check(speech.wait_for(mark, "登记 document web", 30) is not None, "crash: Orca is in the page loaded again")
    mark = speech.mark()
    if not check(crash_renderer(app), "crash: the new renderer is killed too"):
        return
    check(tree.wait_for(lambda: shows_text(pyatspi, main, "显示此页面的进程多次意外退出。"), 30) is not None,
          "crash: the notice is up")
    check(speech.wait_for(mark, "页面已停止运行", 30) is not None,
          "crash: Orca announces 页面已停止运行 (%s)" % speech.since(mark))
    check(speech.wait_for(mark, "重新加载 push button") is not None
          and speech.wait_for(mark, "显示此页面的进程多次意外退出。") is not None, "crash: Orca is on 重新加载, and says why")
    check(spoken_count(speech.since(mark), "页面已停止运行") == 1, "crash: 页面已停止运行 is said once")
    check(tree.wait_for(lambda: shows_text(pyatspi, main, "显示此页面的进程多次意外退出。")
                        and not shows_text(pyatspi, main, "设备登记"), 10) is not None,
          "crash: the tree shows the notice, not the dead page")
    again = speech.mark()
    keys("Return")
    check(tree.wait_for(lambda: shows_text(pyatspi, main, "设备登记"), 30) is not None,
          "crash: Return loads the page again")
    check(speech.wait_for(again, "登记 document web", 30) is not None, "crash: Orca is in the page loaded again by Return")
    check(app.poll() is None, "crash: the program is still running (exit %s)" % app.poll())
    print("  crash: Orca said %s" % speech.since(mark), flush=True)


def play_retry(pyatspi, main, speech):
    """The server answers 503 while its application restarts: the strip above its page is in the
    tree, a notification said once as it appears, not again at each second it counts down; Tab
    reaches its 重试, which loads the page once the server is back, and the keyboard is in it."""
    Page.busy = True
    try:
        play_busy_server(pyatspi, main, speech)
    finally:
        # Whatever went wrong, the scenes after this one get the page again.
        Page.busy = False


def play_busy_server(pyatspi, main, speech):
    check = tree.check
    said = "服务器暂时无法处理请求（HTTP 503），它可能正在重新启动。"

    def strip():
        return tree.find(main, lambda n: tree.role(n) == "notification" and tree.name(n).startswith(said)
                         and "showing" in tree.states(pyatspi, n))

    def seconds(node):
        return int(re.search(r"将在 (\d+) 秒后重试。$", tree.name(node)).group(1))
    mark = speech.mark()
    Page.hand("location.href = '/busy'")
    notice = tree.wait_for(strip, 30)
    if not check(notice is not None, "retry: the strip is a notification in the main window, named by its text"):
        return
    start = seconds(notice)
    button = tree.find(notice, lambda n: tree.role(n) == "push button" and tree.name(n) == "重试")
    check(button is not None and button.getIndexInParent() >= 0 and button.parent == notice,
          "retry: its button 重试 is in the tree, under it (%s)" % (button and button.getIndexInParent()))
    check(speech.wait_for(mark, said, 30) is not None, "retry: Orca announces it (%s)" % speech.since(mark))
    check(tree.wait_for(lambda: seconds(notice) <= start - 3, 15) is not None,
          "retry: it counts down (%r)" % tree.name(notice))
    check(spoken_count(speech.since(mark), said) == 1,
          "retry: it is said once, not at each second (%s)" % speech.since(mark))
    step = speech.mark()
    for _ in range(3):
        keys("Tab")
        if speech.wait_for(step, "重试 push button", 5):
            break
    check(speech.wait_for(step, "重试 push button") is not None, "retry: Tab reaches 重试 (%s)" % speech.since(step))
    Page.busy = False
    again = speech.mark()
    keys("space")
    check(tree.wait_for(lambda: strip() is None and shows_text(pyatspi, main, "设备登记"), 30) is not None,
          "retry: space on 重试 loads the page, and the strip goes")
    check(speech.wait_for(again, "登记 document web", 30) is not None,
          "retry: Orca is in the page loaded again (%s)" % speech.since(again))
    print("  retry: Orca said %s" % speech.since(mark), flush=True)


def closed_port():
    """A port on 127.0.0.1 that nothing listens on: taken, then let go."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def settled(speech, seconds=1.5):
    """Orca has said nothing new for a moment: done with what it was saying."""
    quiet_since = [speech.mark(), time.monotonic()]

    def quiet():
        if speech.mark() != quiet_since[0]:
            quiet_since[:] = [speech.mark(), time.monotonic()]
        return time.monotonic() - quiet_since[1] >= seconds or None
    return tree.wait_for(quiet, 30)


def play_refused(pyatspi, main, speech):
    """A server that refuses: the program's error page is read out once, as it comes, and its own
    tries that fail alike after it leave Orca quiet, the page counting down to the next; 重试 pressed
    by the user is heard again."""
    check = tree.check
    heard = "拒绝了连接请求"

    def countdown():
        """The seconds the page's line says are left until the next try."""
        for node, _ in tree.walk(main):
            try:
                found = re.search(r"将在 (\d+) 秒后重试", "%s %s" % (tree.name(node), tree.text_of(node) or ""))
            except Exception:  # a node that went meanwhile
                continue
            if found:
                return int(found.group(1))
        return None
    mark = speech.mark()
    port = closed_port()
    Page.hand("location.href = 'http://127.0.0.1:%d/'" % port)
    check(speech.wait_for(mark, heard, 30) is not None, "refused: Orca reads the error page (%s)" % speech.since(mark))
    # The waits go 1, 2, 4, 8 s: a countdown from 8 is the fourth, after three tries of the program's.
    check(tree.wait_for(lambda: (countdown() or 0) >= 8 or None, 60) is not None,
          "refused: three tries later the page counts down from 8 (%s)" % countdown())
    check(tree.wait_for(lambda: (countdown() or 99) <= 6 or None, 15) is not None,
          "refused: it counts down (%s)" % countdown())
    settled(speech)
    check(spoken_count(speech.since(mark), heard) == 1,
          "refused: the page is read once, not at each try (%s)" % speech.since(mark))
    check(spoken_count(speech.since(mark), "重试 push button") == 1,
          "refused: the keyboard went to 重试 once (%s)" % speech.since(mark))
    again = speech.mark()
    keys("space")
    check(speech.wait_for(again, heard, 30) is not None,
          "refused: 重试 pressed, Orca reads the page again (%s)" % speech.since(again))
    # The server comes up there: 重试 loads its page, and the scenes after this one go on in it.
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    keys("space")
    check(tree.wait_for(lambda: shows_text(pyatspi, main, "设备登记"), 30) is not None,
          "refused: the server up, 重试 loads its page")
    print("  refused: Orca said %s" % speech.since(mark), flush=True)
    return server


def downloads_window(pyatspi, accessible):
    return next((w for w in tree.top_windows(accessible) if tree.name(w) == "下载"
                 and "showing" in tree.states(pyatspi, w)), None)


def play_downloads(pyatspi, accessible, main, speech):
    """Ctrl+J, a file saved and a file the server cuts off, by keys: what Orca says of each."""
    check = tree.check
    mark = speech.mark()
    keys("ctrl+j")
    window = tree.wait_for(lambda: downloads_window(pyatspi, accessible), 15)
    check(window is not None, "downloads: Ctrl+J opens the downloads window")
    check(speech.wait_for(mark, "下载 dialog") is not None, "downloads: Orca says 下载 dialog (%s)" % speech.since(mark))
    keys("Escape")
    check(tree.wait_for(lambda: downloads_window(pyatspi, accessible) is None, 15) is not None,
          "downloads: Escape closes it")

    for path, ending, also in (("/report.txt", "已保存到", "report.txt"),
                               ("/broken.bin", "下载失败：服务器中断了传输", "broken.bin")):
        mark = speech.mark()
        Page.hand("location.href = '%s'" % path)
        question = tree.wait_for(lambda: window_saying(pyatspi, accessible, main, "另存为"), 20)
        if not check(question is not None, "downloads: %s asks where to save it" % path):
            return
        keys("Return")
        heard = speech.wait_for(mark, ending, 60)
        check(heard is not None, "downloads: Orca says %r (%s)" % (ending, speech.since(mark)))
        check(spoken_count(speech.since(mark), ending) == 1,
              "downloads: %r is said once (%d)" % (ending, spoken_count(speech.since(mark), ending)))
        check(any(also in line and ending in line for line in speech.since(mark)),
              "downloads: with the file's name %s" % also)
        check(not any("下载被用户取消" in line for line in speech.since(mark)), "downloads: nobody is said to have cancelled")
        # The keyboard is on something still there: Tab goes on from it, and is heard.
        if check(downloads_window(pyatspi, accessible) is not None, "downloads: the window is showing"):
            step = speech.mark()
            keys("Tab")
            check(tree.wait_for(lambda: any(utterance(line) not in ("tab", "") for line in speech.since(step)), 15)
                  is not None, "downloads: Tab moves on, and Orca says where (%s)" % speech.since(step))
        print("  downloads %s: Orca said %s" % (path, speech.since(mark)), flush=True)
    keys("Escape")
    check(tree.wait_for(lambda: downloads_window(pyatspi, accessible) is None, 15) is not None,
          "downloads: Escape closes the window")


def run(pyatspi, app, speech, servers):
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

    # At start the keyboard is in the page, and Orca there; Tab goes to its field, which Orca names.
    check(speech.wait_for(0, "登记 document web", 20) is not None, "start: Orca is in the page (%s)" % speech.lines())
    play_crashes(pyatspi, accessible, app, main, speech)
    play_retry(pyatspi, main, speech)
    servers.append(play_refused(pyatspi, main, speech))
    mark = speech.mark()
    keys("Tab")
    check(speech.wait_for(mark, "设备编号", 15) is not None, "start: Tab in the page, Orca says 设备编号 (%s)" % speech.since(mark))
    # After a dialog, Orca is back where the keyboard is: on that field.
    mark = speech.mark()
    Page.hand("alert('已登记')")
    if check(tree.wait_for(lambda: window_saying(pyatspi, accessible, main, "已登记"), 20) is not None, "start: an alert"):
        check(speech.wait_for(mark, "确定 push button") is not None, "start: Orca is on the alert's button")
        after = speech.mark()
        keys("Return")
        check(speech.wait_for(after, "设备编号", 15) is not None,
              "start: after the alert, Orca says 设备编号 (%s)" % speech.since(after))
    play_downloads(pyatspi, accessible, main, speech)
    for scene in SCENES:
        if not play(pyatspi, accessible, main, speech, scene):
            return

    # The exit question, by Alt+F4 on the main window: its question once, and OK ends the program.
    exit_question = Scene("exit question", None, "确认退出系统？", ["确认退出系统？", "取消 push button"])
    # Orca first finishes with the window the last scene closed (it reads where the keyboard went):
    # a question that comes while it does so is taken for part of that change and only its button
    # is read.
    quiet_since = [speech.mark(), time.monotonic()]

    def quiet():
        if speech.mark() != quiet_since[0]:
            quiet_since[:] = [speech.mark(), time.monotonic()]
        return time.monotonic() - quiet_since[1] >= 1.5 or None
    tree.wait_for(quiet, 15)
    mark = speech.mark()
    keys("alt+F4")
    prompt = tree.wait_for(lambda: window_saying(pyatspi, accessible, main, exit_question.shows), 15)
    if not check(prompt is not None, "Alt+F4 shows the exit question"):
        return
    for text in exit_question.said:
        check(speech.wait_for(mark, text) is not None, "exit question: Orca says %r" % text)
    check(spoken_count(speech.since(mark), "确认退出系统？") == 1,
          "exit question: its question is said once (%s)" % speech.since(mark))
    keys("shift+Tab", "Return")
    try:
        code = app.wait(15)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "确定 ends the program with exit code 0 (%s)" % code)


if __name__ == "__main__":
    sys.exit(main())
