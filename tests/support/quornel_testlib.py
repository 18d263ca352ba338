"""What the Python tests share: checks counted as they pass or fail, a wait for a condition, and a
page server on 127.0.0.1.

A test finds it beside itself (a copy, as sway.sh makes as root) or in tests/support:

    sys.dont_write_bytecode = True  # keep the source folder clean
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path[:0] = [here, os.path.join(here, "..", "support")]
    import quornel_testlib as lib
"""
import http.server
import threading
import time

# What failed so far, in order.
failures = []


def check(condition, what):
    """Prints what was checked and whether it held; a failure is kept in `failures`."""
    print(("PASS   : " if condition else "FAIL!  : ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, timeout=20.0, step=0.1):
    """Asks `predicate` until it gives something true, for at most `timeout` seconds; returns that,
    or None. An exception counts as not yet: the accessibility tree changes under a reader while
    windows come and go."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = predicate()
        except Exception:
            value = None
        if value:
            return value
        time.sleep(step)
    return None


class PageServer(http.server.ThreadingHTTPServer):
    """Answers GET on 127.0.0.1, on a port of its own, from a thread of its own: the body is what
    `answer(path)` gives (str or bytes), as UTF-8 HTML. Each path asked for is in `seen`."""

    def __init__(self, answer):
        super().__init__(("127.0.0.1", 0), _Handler)
        self.answer = answer
        self.seen = []
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def url(self, path="/DemoQuornel"):
        return "http://127.0.0.1:%d%s" % (self.server_address[1], path)

    def stop(self):
        self.shutdown()
        self.server_close()


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.seen.append(self.path)
        body = self.server.answer(self.path)
        if isinstance(body, str):
            body = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass
