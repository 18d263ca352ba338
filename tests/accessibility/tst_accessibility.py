#!/usr/bin/python3
"""The program as a screen reader sees it, through AT-SPI with Debian's pyatspi.

Starts a private D-Bus session with its own accessibility bus, serves a page on 127.0.0.1, starts
the real program (QUORNEL_TEST_APP) on it, and then, only through the accessibility tree: reads the
caption, the status bar (the clock ticking) and the page's content, presses the caption buttons,
and answers the exit question. Prints the trees it read. Needs a desktop on DISPLAY.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
_here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [_here, os.path.join(_here, "..", "support")]
# tst_accessibility_unresponsive.py and tst_orca.py take these from here too.
from quornel_testlib import PageServer, check, failures, wait_for  # noqa: E402,F401

TITLE = "仪器设备管理系统软件Web版(Tavix)"
PAGE = """<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>设备</title></head>
<body><h1>设备列表</h1><p>共有三台仪器。</p><button>查询</button>
<a href="/detail" target="_blank">详情</a>
<input type="password" aria-label="密码" value="secret"><input aria-label="备注" value="...">
</body></html>""".encode()


def start_bus(env):
    out = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True, check=True).stdout
    values = dict(re.findall(r"^(\w+)='?(.*?)'?;?$", out, re.M))
    env["DBUS_SESSION_BUS_ADDRESS"] = values["DBUS_SESSION_BUS_ADDRESS"]
    return int(values["DBUS_SESSION_BUS_PID"])


def accessibility_bus_up(env):
    """Whether the session's accessibility bus launcher has taken its name (org.a11y.Bus)."""
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                         env=env, capture_output=True, text=True).stdout
    return "boolean true" in out


def main():
    app_path = os.environ["QUORNEL_TEST_APP"]
    home = tempfile.mkdtemp(prefix="quornel-a11y-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"))
    env.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)  # the program's own default is what is tested
    bus_pid = start_bus(env)
    os.environ.update({k: env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR")})
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Every address gets the page (tst_accessibility_unresponsive.py sets its own).
    server = PageServer(lambda path: PAGE)
    url = server.url()
    app = None
    try:
        check(wait_for(lambda: accessibility_bus_up(env), 30), "the accessibility bus is up")
        import pyatspi  # connects to the accessibility bus of the session above
        app_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        app = subprocess.Popen([app_path, url], env=app_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        run(pyatspi, app)
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        server.stop()
        launcher.terminate()
        launcher.wait()
        os.kill(bus_pid, signal.SIGTERM)
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


# ------------------------------------------------------------------ reading the tree

def name(node):
    return node.name or ""


def role(node):
    return node.getRoleName()


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def walk(node, depth=0, max_depth=40):
    yield node, depth
    if depth < max_depth:
        for child in children(node):
            if child is not None:
                yield from walk(child, depth + 1, max_depth)


def states(pyatspi, node):
    s = node.getState()
    return {pyatspi.stateToString(x) for x in s.getStates()}


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        return None


def dump(pyatspi, node, indent="  "):
    lines = []
    for n, depth in walk(node):
        st = states(pyatspi, n)
        if "showing" not in st and depth > 0 and role(n) not in ("document web",):
            continue
        extra = []
        if "modal" in st:
            extra.append("modal")
        text = text_of(n) if role(n) in ("static", "label", "status bar") else None
        if text is not None and text != name(n):
            extra.append("text=%r" % text)
        try:
            actions = n.queryAction()
            extra.append("actions=" + ",".join(actions.getName(i) for i in range(actions.nActions)))
        except NotImplementedError:
            pass
        lines.append("%s[%s] %r %s" % (indent * depth, role(n), name(n), " ".join(extra)))
    return "\n".join(lines)


def find(node, predicate):
    for n, _ in walk(node):
        if n is not None and predicate(n):
            return n
    return None


def find_all(node, predicate):
    return [n for n, _ in walk(node) if n is not None and predicate(n)]


def press(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    index = names.index("Press") if "Press" in names else 0
    return actions.doAction(index)


def x_windows():
    out = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(TITLE) + "$"],
                         capture_output=True, text=True).stdout
    return out.split()


def wm_state(window):
    return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout


def application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for a in children(desktop):
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def top_windows(app):
    return [w for w in children(app) if w is not None]


# ------------------------------------------------------------------ the checks

def run(pyatspi, app):
    accessible = wait_for(lambda: application(pyatspi, app.pid), 30)
    if not check(accessible is not None, "the program is on the accessibility bus"):
        return
    main = wait_for(lambda: next((w for w in top_windows(accessible) if name(w) == TITLE
                                  and "showing" in states(pyatspi, w)), None), 30)
    if not check(main is not None, "its main window is a frame named " + TITLE):
        return

    # The page's content, exposed without the user setting anything for the engine.
    heading = wait_for(lambda: find(main, lambda n: role(n) == "heading" and name(n) == "设备列表"), 30)
    check(heading is not None, "the page's heading 设备列表 is in the tree")
    document = find(main, lambda n: role(n) == "document web")
    check(document is not None and name(document) == "设备", "the page is a document named by its title")
    check(find(main, lambda n: role(n) == "push button" and name(n) == "查询") is not None,
          "the page's button 查询 is in the tree")

    # Only windows that are on screen or can be: none of the engine's own off-screen ones.
    listed = [(role(w), name(w)) for w in top_windows(accessible)]
    check(not any(n == "Offscreen" for _, n in listed), "no window named Offscreen is listed (%s)" % listed)

    # AT-SPI has no title bar role (Qt's is listed as text): the caption is a panel holding its buttons.
    caption = find(main, lambda n: role(n) in ("panel", "title bar", "text") and name(n) == TITLE)
    check(caption is not None and role(caption) == "panel",
          "the caption is a panel named %s (%s)" % (TITLE, caption and role(caption)))
    buttons = {name(b): b for b in find_all(caption, lambda n: role(n) == "push button")} if caption else {}
    check(sorted(buttons) == sorted(["最小化", "还原", "关闭"]),
          "the maximised window's caption buttons are 最小化, 还原, 关闭 (%s)" % ", ".join(buttons))
    tips = {n: b.description for n, b in buttons.items()}
    check(all(tips[n] == n for n in tips), "each caption button's tooltip says what it does: %s" % tips)

    bar = find(main, lambda n: role(n) == "status bar")
    if check(bar is not None and name(bar) == "状态栏", "the status bar is in the tree, named 状态栏 (%r)" % (bar and name(bar))):
        panels = children(bar)
        texts = [text_of(p) for p in panels]
        check([name(p) for p in panels[:3]] == ["夸诺尔科技", "www.quornel.example",
                                                 "E_Mail：info@quornel.example\u3000QQ：800012345\u3000电话：62880000"],
              "the maker's panels are named texts: %s" % [name(p) for p in panels[:3]])
        check(texts[:3] == [name(p) for p in panels[:3]], "the panels' texts read as their names")
        clock_pattern = re.compile(r"^\d{4}年\d{1,2}月\d{1,2}日 \d\d:\d\d:\d\d$")
        clock = panels[3] if len(panels) > 3 else None
        first = wait_for(lambda: clock_pattern.match(text_of(clock) or "") and text_of(clock), 5)
        check(first is not None, "the clock panel reads the time: %r" % first)
        later = wait_for(lambda: (text_of(clock) != first) and text_of(clock), 3)
        check(later is not None and clock_pattern.match(later) is not None and name(clock) == later,
              "the clock panel reads the next second: %r" % later)
        check_clock_events(pyatspi, clock)

    check_text_fields(pyatspi, app, main)

    print("\nThe main window, as AT-SPI has it (showing nodes):")
    print(dump(pyatspi, main))

    check_popup(pyatspi, accessible, main)

    # The caption buttons, pressed through the accessibility action.
    if "还原" in buttons:
        press(buttons["还原"])
        restored = wait_for(lambda: find(caption, lambda n: role(n) == "push button" and name(n) == "最大化"), 10)
        check(restored is not None and "maximized" not in states(pyatspi, main),
              "pressing 还原 restores the window, and the button is then named 最大化")
        check(restored is not None and restored.description == "最大化",
              "its tooltip then says 最大化 (%r)" % (restored and restored.description))
        extents = main.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check((extents.width, extents.height) == (1024, 768),
              "the restored window is 1024x768 (%dx%d)" % (extents.width, extents.height))
        if restored:
            press(restored)
            again = wait_for(lambda: find(caption, lambda n: role(n) == "push button" and name(n) == "还原"), 10)
            check(again is not None, "pressing 最大化 maximises it again, and the button is named 还原")
    if "最小化" in buttons:
        press(buttons["最小化"])
        check(wait_for(lambda: any("_NET_WM_STATE_HIDDEN" in wm_state(w) for w in x_windows()), 10) is not None,
              "pressing 最小化 minimises the window")
        for w in x_windows():
            subprocess.run(["xdotool", "windowactivate", w], capture_output=True)
        check(wait_for(lambda: not any("_NET_WM_STATE_HIDDEN" in wm_state(w) for w in x_windows()), 10)
              is not None, "the window comes back from the task bar")

    # The exit question, reached through 关闭 and answered through its buttons.
    close = find(caption, lambda n: role(n) == "push button" and name(n) == "关闭") if caption else None
    for answer in ("取消", "确定"):
        if close is None:
            break
        press(close)
        prompt = wait_for(lambda: next((w for w in top_windows(accessible) if w != main and name(w) == TITLE
                                        and "showing" in states(pyatspi, w)), None), 10)
        if not check(prompt is not None, "关闭 asks the exit question in a window named " + TITLE):
            break
        if answer == "取消":
            print("\nThe exit question, as AT-SPI has it:")
            print(dump(pyatspi, prompt))
            # As Qt's own question box is: a screen reader reads an alert's message as it appears.
            check(role(prompt) == "alert" and "modal" in states(pyatspi, prompt),
                  "the exit question is a modal alert (%s, %s)" % (role(prompt), sorted(states(pyatspi, prompt))))
            # Its labels are its message, read once: a description besides was read a second time.
            check(prompt.description == "", "it has no description besides (%r)" % prompt.description)
            labels = [name(n) for n in find_all(prompt, lambda n: role(n) == "label")]
            check("提示：" in labels and "确认退出系统？" in labels, "it reads 提示： and 确认退出系统？ (%s)" % labels)
        button = find(prompt, lambda n: role(n) == "push button" and name(n) == answer)
        if not check(button is not None, "the exit question has a button " + answer):
            break
        press(button)
        if answer == "取消":
            gone = wait_for(lambda: prompt not in top_windows(accessible)
                            or "showing" not in states(pyatspi, prompt), 10)
            check(gone is not None and app.poll() is None, "取消 closes the question and the program runs on")
        else:
            try:
                code = app.wait(15)
            except subprocess.TimeoutExpired:
                code = None
            check(code == 0, "确定 ends the program with exit code 0 (%s)" % code)


def check_popup(pyatspi, accessible, main):
    """A window the page opens is a frame, named like the program's windows."""
    link = find(main, lambda n: role(n) == "link" and name(n) == "详情")
    if not check(link is not None, "the page's link 详情 is in the tree"):
        return
    # A click, as a page opens windows only in answer to one; where the tree says the link is.
    e = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"],
                   capture_output=True)
    popup = wait_for(lambda: next((w for w in top_windows(accessible) if w != main and name(w) == TITLE
                                   and "showing" in states(pyatspi, w)), None), 15)
    if not check(popup is not None, "a click on the link opens a window named " + TITLE):
        return
    check(role(popup) == "frame", "the page's window is a frame (%s)" % role(popup))
    close = find(popup, lambda n: role(n) == "push button" and name(n) == "关闭")
    if check(close is not None, "the page's window has its caption button 关闭"):
        press(close)
        check(wait_for(lambda: popup not in top_windows(accessible) or "showing" not in states(pyatspi, popup),
                       10) is not None, "关闭 closes the page's window")


def check_text_fields(pyatspi, app, main):
    """A screen reader reads the page's fields by character, word, sentence and line, wherever the
    caret is, and gets an answer each time: Orca asks for the word at the caret on every caret move,
    also in a password (all mask characters) and in a field that starts with no word."""
    boundaries = [getattr(pyatspi, "TEXT_BOUNDARY_" + b) for b in
                  ("CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END", "LINE_START")]
    for label, expected in (("密码", None), ("备注", "...")):
        field = wait_for(lambda: find(main, lambda n: role(n) in ("password text", "entry", "text")
                                      and name(n) == label), 10)
        if not check(field is not None, "the page's field %s is in the tree" % label):
            continue
        text = field.queryText()
        whole = text.getText(0, -1)
        if expected is None:
            check(len(whole) == 6 and "s" not in whole and "secret" not in whole,
                  "the password reads as its mask, never its letters (%r)" % whole)
        else:
            check(whole == expected, "the field %s reads %r (%r)" % (label, expected, whole))
        answered = []
        for ask in ("getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"):
            for boundary in boundaries:
                for offset in (0, 1, len(whole)):
                    try:
                        answered.append(getattr(text, ask)(offset, boundary))
                    except Exception as error:
                        check(False, "%s: %s(%d, %s) answers (%s)" % (label, ask, offset, boundary, error))
                        return
        check(app.poll() is None and name(main) == TITLE,
              "%s: all %d questions answered and the program runs on" % (label, len(answered)))
        check(all("secret" not in str(a) for a in answered), "%s: no answer holds the password" % label)


def check_clock_events(pyatspi, clock):
    """The clock panel tells a listening screen reader of each new text."""
    from gi.repository import GLib
    seen = []

    def on_event(event):
        try:
            if event.source == clock:
                seen.append(event.type)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name",
                                           "object:text-changed")
    GLib.timeout_add(2500, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, "object:property-change:accessible-name",
                                             "object:text-changed")
    check(any(t.startswith("object:property-change:accessible-name") for t in seen)
          and any(t.startswith("object:text-changed") for t in seen),
          "the clock panel sends name and text changes as it ticks (%d events)" % len(seen))


if __name__ == "__main__":
    sys.exit(main())
