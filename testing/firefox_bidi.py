"""Headless Firefox ESR for browser tests, driven over WebDriver BiDi.

Debian 12 ships no geckodriver, so Selenium cannot drive Firefox here; the
browser's own WebDriver BiDi endpoint (--remote-debugging-port) is reached
through python3-websocket instead, with the few commands the tests need.
Firefox, its profile and the connection are stopped and removed with the
ExitStack the caller passes, whatever happens.
"""

import base64
import contextlib
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading

import websocket


def started(resources, command, pattern, what, **options):
    """Starts `command` in a process group of its own, stopped with
    `resources`; returns it and the match of `pattern` in its first lines on
    `stream` (stdout or stderr)."""
    stream = options.pop("stream")
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, text=True,
                               start_new_session=True, **options)
    output = getattr(process, stream)

    def drain():
        with output:
            for _ in output:
                pass

    # The rest is read too, so that a full pipe never stops the process.
    reader = threading.Thread(target=drain, daemon=True)

    def stop():
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)
            process.wait(5)
        if reader.is_alive():
            reader.join(5)

    resources.callback(stop)
    for line in output:
        found = re.search(pattern, line)
        if found:
            reader.start()
            return process, found
    output.close()
    raise RuntimeError("%s did not start (exit code %s)" % (what, process.wait(10)))


def private_display(resources, xvfb, work):
    """Starts the X server `xvfb` on a display it picks itself (free, so no
    race with other runs), stopped with `resources`; returns its name."""
    if not os.access(xvfb, os.X_OK):
        raise RuntimeError("no Xvfb at '%s': run scripts/setup" % xvfb)
    log = resources.enter_context(open(os.path.join(work, "xvfb.log"), "w"))
    # -displayfd 1: the number goes to stdout once it accepts connections.
    _, found = started(resources, [xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp"],
                       r"^(\d+)$", "Xvfb", stdout=subprocess.PIPE, stderr=log, stream="stdout")
    return ":" + found.group(1)


class Firefox:
    """Firefox ESR with a profile of its own in `work`, and the port the
    system gives, so that runs side by side never meet. Headless, or with
    `xvfb` (the X server's path) windowed on a private display: headless
    Firefox has no WebGL at all, a windowed one Mesa's."""

    def __init__(self, firefox, work, resources, xvfb=None):
        if not firefox or not os.access(firefox, os.X_OK):
            raise RuntimeError("no Firefox at '%s': run scripts/setup" % firefox)
        environment = dict(os.environ)
        if xvfb:
            for name in ("MOZ_HEADLESS", "WAYLAND_DISPLAY"):
                environment.pop(name, None)
            environment["DISPLAY"] = private_display(resources, xvfb, work)
        profile = tempfile.mkdtemp(prefix="firefox-", dir=work)
        resources.callback(shutil.rmtree, profile, ignore_errors=True)
        log = resources.enter_context(open(os.path.join(work, "firefox.log"), "w"))
        self.process, found = started(
            resources, [firefox, *([] if xvfb else ["--headless"]), "--no-remote",
                        "--profile", profile, "--remote-debugging-port", "0", "about:blank"],
            r"WebDriver BiDi listening on (ws://\S+)", "Firefox",
            stdout=log, stderr=subprocess.PIPE, stream="stderr", env=environment)
        # Firefox refuses a handshake that names an origin.
        self.socket = websocket.create_connection(found.group(1) + "/session", timeout=60,
                                                  suppress_origin=True)
        # Closed at once, with no closing handshake: its close() would wait
        # for a lock that a signal handler's caller may hold in recv().
        resources.callback(self.socket.shutdown)
        self.last = 0
        self.call("session.new", {"capabilities": {}})
        self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]

    def call(self, method, params, timeout=60):
        """The result of one command, waited for at most `timeout` seconds."""
        self.last += 1
        self.socket.send(json.dumps({"id": self.last, "method": method, "params": params}))
        self.socket.settimeout(timeout)
        while True:
            answer = json.loads(self.socket.recv())
            if answer.get("id") == self.last:
                if answer.get("type") == "error":
                    raise RuntimeError("%s: %s: %s" % (method, answer.get("error"),
                                                       answer.get("message")))
                return answer["result"]

    def open(self, url):
        self.call("browsingContext.navigate",
                  {"context": self.context, "url": url, "wait": "complete"})

    def run(self, expression, await_promise=False, timeout=60):
        """The value of `expression` in the page, which must be a string (or
        a promise of one, awaited when `await_promise`)."""
        result = self.call("script.evaluate", {"expression": expression,
                                               "awaitPromise": await_promise,
                                               "target": {"context": self.context}},
                           timeout=timeout)
        if result.get("type") != "success":
            raise RuntimeError("%s: %s" % (expression, result))
        return result["result"].get("value")

    def screenshot(self, element_id):
        """A PNG of the element with id `element_id` as it is shown."""
        box = json.loads(self.run(
            "JSON.stringify(document.getElementById(%s).getBoundingClientRect())"
            % json.dumps(element_id)))
        shot = self.call("browsingContext.captureScreenshot", {
            "context": self.context, "origin": "viewport",
            "clip": {"type": "box", "x": box["x"], "y": box["y"],
                     "width": box["width"], "height": box["height"]}})
        return base64.b64decode(shot["data"])
