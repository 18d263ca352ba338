#!/usr/bin/python3
"""The question about a page that has stopped answering ("页面无响应"), as a screen reader sees it.

The same private session, page server and program as tst_accessibility.py, on a page whose script
never gives its renderer back: the question comes up by itself and must be an alert whose
description is its message, with its two buttons; then the exit question ends the program.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tst_accessibility as a11y  # noqa: E402

a11y.PAGE = """<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>报表</title></head>
<body><h1>正在计算</h1><script>setTimeout(() => { while (true) {} }, 300);</script></body></html>""".encode()

TITLE = a11y.TITLE
HEADING = "页面无响应"
MESSAGE = "您可以等待它恢复响应，或重新加载此页面。"


def run(pyatspi, app):
    check, wait_for, states, role, name = a11y.check, a11y.wait_for, a11y.states, a11y.role, a11y.name
    accessible = wait_for(lambda: a11y.application(pyatspi, app.pid), 30)
    if not check(accessible is not None, "the program is on the accessibility bus"):
        return
    main = wait_for(lambda: next((w for w in a11y.top_windows(accessible) if name(w) == TITLE
                                  and role(w) == "frame" and "showing" in states(pyatspi, w)), None), 30)
    if not check(main is not None, "its main window is a frame named " + TITLE):
        return

    # Asked once the page has not answered for a while (10 s).
    question = wait_for(lambda: next((w for w in a11y.top_windows(accessible) if w != main
                                      and "showing" in states(pyatspi, w)), None), 60)
    if not check(question is not None, "the page that does not answer brings up a question"):
        return
    print("\nThe question, as AT-SPI has it:")
    print(a11y.dump(pyatspi, question))
    # As the exit question is: a screen reader reads an alert's name and message as it appears.
    check(role(question) == "alert", "the question is an alert (%s)" % role(question))
    check(name(question) == TITLE, "it is named %s (%r)" % (TITLE, name(question)))
    # Its labels are its message, read once: a description besides was read a second time.
    check(question.description == "", "it has no description besides (%r)" % question.description)
    labels = [name(n) for n in a11y.find_all(question, lambda n: role(n) == "label")]
    check(HEADING in labels and MESSAGE in labels, "it reads %s and %s (%s)" % (HEADING, MESSAGE, labels))
    buttons = sorted(name(b) for b in a11y.find_all(question, lambda n: role(n) == "push button"
                                                   and name(n) in ("等待", "重新加载")))
    check(buttons == ["等待", "重新加载"], "it has the buttons 等待 and 重新加载 (%s)" % buttons)

    # The window still closes through its exit question.
    close = a11y.find(main, lambda n: role(n) == "push button" and name(n) == "关闭")
    if not check(close is not None, "the main window has its caption button 关闭"):
        return
    a11y.press(close)
    prompt = wait_for(lambda: next((w for w in a11y.top_windows(accessible) if w not in (main, question)
                                    and "showing" in states(pyatspi, w)
                                    and a11y.find(w, lambda n: role(n) == "push button" and name(n) == "确定")), None), 15)
    if not check(prompt is not None, "关闭 asks the exit question"):
        return
    a11y.press(a11y.find(prompt, lambda n: role(n) == "push button" and name(n) == "确定"))
    try:
        code = app.wait(15)
    except a11y.subprocess.TimeoutExpired:
        code = None
    check(code == 0, "确定 ends the program with exit code 0 (%s)" % code)


a11y.run = run

if __name__ == "__main__":
    sys.exit(a11y.main())
