"""The program under a Wayland compositor, as a user drives it.

  drive.py        through the accessibility tree, as a screen reader user would: caption buttons,
                  page dialogs and the exit question (weston.sh: weston's headless backend has no
                  input devices at all)
  drive.py keys   with keys from wtype, a virtual keyboard: the exit question by Alt+F4 and by the
                  window menu, answered from the keyboard (sway.sh)

The scripts start the compositor and the accessibility bus; the program is QUORNEL_TEST_APP, the
compositor's socket WAYLAND_DISPLAY. The accessibility tree also tells what is on screen.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.dont_write_bytecode = True  # keep the source folder clean
_here = os.path.dirname(os.path.abspath(__file__))
# Beside this file where sway.sh has copied it, else in the tests' support folder.
sys.path[:0] = [_here, os.path.join(_here, "..", "support")]
from quornel_testlib import PageServer, check, failures, wait_for  # noqa: E402

APP_TITLE = "仪器设备管理系统软件Web版(Tavix)"
EXIT_PROMPT = "确认退出系统？"
ALERT_TEXT = "设备已登记"
CONFIRM_TEXT = "确认删除这条记录？"
RESTORED_SIZE = (1024, 768)

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>台账</title></head>
<body><h1>设备台账</h1><script>
fetch('/loaded');
const poll = setInterval(async () => {
  if ((await (await fetch('/go')).text()) !== '1') return;
  clearInterval(poll);
  alert('%s');
  fetch('/alerted');
  fetch('/confirmed?' + confirm('%s'));
}, 200);
// A window of the page's own, in answer to a key as pages may open them.
addEventListener('keydown', e => { if (e.key === 'w') open('/popup', '_blank'); });
</script></body></html>""" % (ALERT_TEXT, CONFIRM_TEXT)


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "QuornelDemo":
            return app
    return None


def find(node, predicate, depth=0):
    if node is None or depth > 12:
        return None
    if predicate(node):
        return node
    for child in node:
        found = find(child, predicate, depth + 1)
        if found is not None:
            return found
    return None


def windows_with_text(text):
    """Top-level windows of the program that show `text`."""
    app = program()
    if app is None:
        return []
    return [w for w in app if w is not None and find(w, lambda n: n.name == text or text_of(n) == text)]


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def main_window():
    app = program()
    if app is None:
        return None
    return next((w for w in app if w is not None and w.name == APP_TITLE and button(w, "关闭")), None)


def button(window, name):
    return find(window, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name)


def press(window, name):
    b = button(window, name)
    if b is None:
        return False
    action = b.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            return action.doAction(i)
    return False


def size(window):
    e = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.width, e.height)


def answer_window(text, name):
    """Presses `name` in the program's window that shows `text`; True once it has gone."""
    window = wait_for(lambda: next(iter(windows_with_text(text)), None), 10)
    if not check(window is not None, "a window asks: " + text):
        return False
    check(press(window, name), "pressed %s in it" % name)
    return check(wait_for(lambda: not windows_with_text(text), 10) is not None, "it closed after %s" % name)


def sway_windows():
    """The program's windows as sway has them: whether sway draws their border and title bar
    ("normal") or leaves that to the window ("csd"), whether they float, and their size."""
    out = subprocess.run(["swaymsg", "-t", "get_tree", "-r"], capture_output=True, text=True, timeout=10).stdout
    found = []

    def visit(node, floating):
        if node.get("pid") and node.get("type") in ("con", "floating_con"):
            found.append({"id": node["id"], "border": node.get("border"), "floating": floating,
                          "size": (node["rect"]["width"], node["rect"]["height"])})
        for child in node.get("nodes", []):
            visit(child, floating)
        for child in node.get("floating_nodes", []):
            visit(child, True)

    visit(json.loads(out), False)
    return found


def check_sway(what, known, floating, min_size=None):
    """The program's window that sway has besides those in `known` (ids): it floats (or tiles) as
    said, and floating, has no title bar from sway over the skin's. Returns its id."""
    window = wait_for(lambda: next((w for w in sway_windows() if w["id"] not in known), None), 10)
    if not check(window is not None, "sway has the %s (%s)" % (what, sway_windows())):
        return None
    # sway 1.7 leaves the decoration to a window that draws its own only where the window floats;
    # every tiled one gets sway's title bar whatever it asks (its default "border normal").
    if floating:
        check(window["border"] in ("csd", "none"),
              "sway draws no title bar over the %s's own (border %s)" % (what, window["border"]))
    else:
        print("INFO   : sway's border for the tiled %s: %s" % (what, window["border"]), flush=True)
    check(window["floating"] == floating, "the %s %s (%s)" % (what, "floats" if floating else "tiles",
                                                               "floating" if window["floating"] else "tiled"))
    if min_size:
        check(window["size"][0] >= min_size[0] and window["size"][1] >= min_size[1],
              "the %s is at least %dx%d (%dx%d)" % ((what,) + min_size + window["size"]))
    return window["id"]


def keys(*args):
    subprocess.run(["wtype", *args], check=True, timeout=10)


def drive_by_accessibility(app, server, window):
    check(wait_for(lambda: button(window, "还原"), 5) is not None, "opens maximised (its caption offers 还原)")
    maximised = size(window)
    check(maximised[0] > RESTORED_SIZE[0] and maximised[1] > RESTORED_SIZE[1],
          "maximised it fills the output: %dx%d" % maximised)

    # The caption buttons restore and maximise it.
    check(press(window, "还原"), "pressed 还原")
    check(wait_for(lambda: size(window) == RESTORED_SIZE, 10) is not None,
          "restored to %dx%d (is %dx%d)" % (RESTORED_SIZE + size(window)))
    check(wait_for(lambda: button(window, "最大化"), 5) is not None, "restored, its caption offers 最大化")
    check(press(window, "最大化"), "pressed 最大化")
    check(wait_for(lambda: size(window) == maximised, 10) is not None, "maximised again")

    # Page dialogs appear and answer the page.
    server.go = True
    if answer_window(ALERT_TEXT, "确定"):
        check(wait_for(lambda: "/alerted" in server.seen, 10) is not None, "the page went on after the alert")
    if answer_window(CONFIRM_TEXT, "确定"):
        check(wait_for(lambda: "/confirmed?true" in server.seen, 10) is not None, "confirm() returned true")

    # The caption's close button asks first: Cancel keeps it, OK ends it.
    check(press(window, "关闭"), "pressed 关闭")
    answer_window(EXIT_PROMPT, "取消")
    # Nothing to wait for: the program is not to end. Time for it to end if it were going to.
    time.sleep(0.5)
    check(app.poll() is None, "still running after 取消")
    check(press(window, "关闭"), "pressed 关闭 again")
    answer_window(EXIT_PROMPT, "确定")


def drive_by_keys(app, server, window):
    # Keys go to the window with the keyboard: wait for it as a user waits to see it active.
    def active(w):
        return w.getState().contains(pyatspi.STATE_ACTIVE)

    def ask(route, how):
        check(wait_for(lambda: active(window), 10) is not None, "the main window has the keyboard")
        route()
        asked = wait_for(lambda: next((w for w in windows_with_text(EXIT_PROMPT) if active(w)), None), 10)
        shown = windows_with_text(EXIT_PROMPT)
        check(asked is not None, how + " asks " + EXIT_PROMPT + ", and the question has the keyboard"
              + ("" if asked or not shown else " (shown, states %s)" % [w.getState().getStates() for w in shown]))
        return asked

    alt_f4 = lambda: keys("-M", "alt", "-k", "F4", "-m", "alt")

    def window_menu():
        keys("-M", "alt", "-k", "space", "-m", "alt")
        # The menu is a popup, which neither the accessibility tree (Qt lists no popups there) nor
        # sway's tree shows: nothing to wait for. Time for it to come up.
        time.sleep(0.3)
        keys("c")

    sway = bool(os.environ.get("SWAYSOCK"))
    main_id = check_sway("main window", [], False) if sway else None
    known = [main_id]

    # A window the page opens floats at its own size: tiled beside the main window it would be
    # squeezed below its minimum width.
    if sway:
        check(wait_for(lambda: active(window), 10) is not None, "the main window has the keyboard")
        keys("w")
        popup_id = check_sway("page's window", known, True, (1024, 768))
        if popup_id is not None:
            known.append(popup_id)
            alt_f4()
            check(wait_for(lambda: all(w["id"] != popup_id for w in sway_windows()), 10) is not None,
                  "Alt+F4 closes the page's window without a question")

        # The page's own questions float too, and answer from the keyboard.
        server.go = True
        for text, answer, seen in ((ALERT_TEXT, ("-k", "Return"), "/alerted"),
                                   (CONFIRM_TEXT, ("-k", "Escape"), "/confirmed?false")):
            shown = wait_for(lambda: next((w for w in windows_with_text(text) if active(w)), None), 10)
            if not check(shown is not None, "the page asks %s, and the question has the keyboard" % text):
                break
            check_sway("page's question " + text, known, True)
            keys(*answer)
            check(wait_for(lambda: seen in server.seen, 10) is not None, "the page got its answer: " + seen)

    # Escape cancels: the question had the keyboard.
    for route, how in ((alt_f4, "Alt+F4"), (window_menu, "the window menu")):
        if ask(route, how):
            if sway and how == "Alt+F4":
                check_sway("exit question", known, True)
            keys("-k", "Escape")
            check(wait_for(lambda: not windows_with_text(EXIT_PROMPT), 10) is not None, "Escape took it away")
            # Nothing to wait for: the program is not to end. Time for it to end if it were going to.
            time.sleep(0.5)
            check(app.poll() is None, "still running after Escape")
    # Shift+Enter is OK.
    if ask(alt_f4, "Alt+F4"):
        keys("-M", "shift", "-k", "Return", "-m", "shift")


def run(mode):
    def answer(path):
        if path == "/DemoQuornel":
            return PAGE
        if path == "/go":
            return "1" if server.go else "0"
        return ""

    server = PageServer(answer)
    server.go = False  # the page's dialogs come once this is set
    home = tempfile.mkdtemp(prefix="quornel-wl-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=home + "/.config",
               XDG_CACHE_HOME=home + "/.cache", XDG_DATA_HOME=home + "/.local/share",
               QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("DISPLAY", None)
    url = server.url()
    app = subprocess.Popen([os.environ["QUORNEL_TEST_APP"], url], env=env)
    try:
        window = wait_for(main_window, 30)
        if not check(window is not None, "the main window is in the accessibility tree"):
            return
        check(wait_for(lambda: "/loaded" in server.seen, 20) is not None, "the start page loaded and ran")
        (drive_by_keys if mode == "keys" else drive_by_accessibility)(app, server, window)
        try:
            code = app.wait(15)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "exited with 0 after OK (exit code %s)" % code)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        server.stop()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else "accessibility")
    print("Totals: %d failed" % len(failures))
    sys.exit(1 if failures else 0)
