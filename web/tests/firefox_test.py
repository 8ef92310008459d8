#!/usr/bin/python3
"""The page in a second browser: headless Firefox ESR, whose screenshots of
the canvas must equal the native tool's pictures at every pixel.

Debian 12 ships no geckodriver, so Selenium cannot drive Firefox here; the
browser's own WebDriver BiDi endpoint (--remote-debugging-port) is reached
through python3-websocket instead, with the few commands this test needs.
The server, Firefox and its profile are made here and removed whatever
happens.
"""

import argparse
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
import time
import unittest

import websocket

import browser_test  # the server, and how the tests are run

ARGS = None
WORK = None
RESOURCES = browser_test.RESOURCES
PAGE = None
FIREFOX = None


def started(command, pattern, what, **options):
    """Starts `command` in a process group of its own, stopped with the
    resources; returns it and the match of `pattern` in its first lines on
    `stream` (stdout or stderr)."""
    stream = options.pop("stream")
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, text=True,
                               start_new_session=True, **options)

    def stop():
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)
            process.wait(5)

    RESOURCES.callback(stop)
    output = getattr(process, stream)
    for line in output:
        found = re.search(pattern, line)
        if found:
            # The rest is read too, so that a full pipe never stops the process.
            threading.Thread(target=lambda: [None for _ in output], daemon=True).start()
            return process, found
    raise RuntimeError("%s did not start (exit code %s)" % (what, process.wait(10)))


class Firefox:
    """Headless Firefox ESR, driven over WebDriver BiDi."""

    def __init__(self, firefox, work):
        profile = tempfile.mkdtemp(prefix="firefox-", dir=work)
        RESOURCES.callback(shutil.rmtree, profile, ignore_errors=True)
        log = RESOURCES.enter_context(open(os.path.join(work, "firefox.log"), "w"))
        self.process, found = started(
            [firefox, "--headless", "--no-remote", "--profile", profile,
             "--remote-debugging-port", "0", "about:blank"],
            r"WebDriver BiDi listening on (ws://\S+)", "Firefox",
            stdout=log, stderr=subprocess.PIPE, stream="stderr")
        # Firefox refuses a handshake that names an origin.
        self.socket = websocket.create_connection(found.group(1) + "/session", timeout=60,
                                                  suppress_origin=True)
        RESOURCES.callback(self.socket.close)
        self.last = 0
        self.call("session.new", {"capabilities": {}})
        self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]

    def call(self, method, params):
        self.last += 1
        self.socket.send(json.dumps({"id": self.last, "method": method, "params": params}))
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

    def run(self, expression):
        """The value of `expression` in the page, which must be a string."""
        result = self.call("script.evaluate", {"expression": expression, "awaitPromise": False,
                                               "target": {"context": self.context}})
        if result.get("type") != "success":
            raise RuntimeError("%s: %s" % (expression, result))
        return result["result"].get("value")

    def canvas_png(self):
        """A screenshot of the canvas as it is shown."""
        box = json.loads(self.run(
            "JSON.stringify(document.getElementById('picture').getBoundingClientRect())"))
        shot = self.call("browsingContext.captureScreenshot", {
            "context": self.context, "origin": "viewport",
            "clip": {"type": "box", "x": box["x"], "y": box["y"],
                     "width": box["width"], "height": box["height"]}})
        return base64.b64decode(shot["data"])


def rgb_of(png_bytes, name):
    path = os.path.join(WORK, name + ".png")
    with open(path, "wb") as out:
        out.write(png_bytes)
    return subprocess.run([ARGS.convert, path, "-depth", "8", "rgb:-"], check=True,
                          stdout=subprocess.PIPE, timeout=60).stdout


def native_rgb(*tool_args):
    png = os.path.join(WORK, "native.png")
    subprocess.run([ARGS.layout_tool, "--png", png] + list(tool_args), check=True, timeout=60)
    with open(png, "rb") as f:
        return rgb_of(f.read(), "native")


def state():
    return FIREFOX.run("document.getElementById('picture').dataset.state || ''")


def wait_started():
    deadline = time.monotonic() + 30
    while state() == "":
        if time.monotonic() > deadline:
            raise AssertionError("the page did not start within 30 s")
        time.sleep(0.05)


class FirefoxTest(unittest.TestCase):
    def assertSameRgb(self, shown, native, what):
        self.assertEqual(len(shown), len(native), what + ": another size")
        if shown != native:
            first = next(i for i in range(0, len(shown), 3) if shown[i:i + 3] != native[i:i + 3])
            self.fail("%s: pixel %d differs (Firefox %s, native %s)"
                      % (what, first // 3, shown[first:first + 3].hex(),
                         native[first:first + 3].hex()))

    def test_default_view_equals_the_native_picture(self):
        FIREFOX.open(PAGE + "index.html")
        wait_started()
        self.assertEqual(state(), "live")
        # The live view moves on every second: a screenshot counts when the
        # generation is the same before and after it.
        for _ in range(5):
            before = FIREFOX.run("document.getElementById('picture').dataset.generation")
            shot = FIREFOX.canvas_png()
            after = FIREFOX.run("document.getElementById('picture').dataset.generation")
            if before == after:
                break
        else:
            self.fail("no screenshot between two ticks")
        self.assertIn(before, ("1", "2"), "the live view starts at generation 1")
        self.assertSameRgb(rgb_of(shot, "default"), native_rgb("--generation", before),
                           "generation " + before)

    def test_list_view_equals_the_native_picture(self):
        items = "64x32,20x20x12,600x1,5x7x40,1x1"
        listed = os.path.join(WORK, "list.txt")
        with open(listed, "w") as out:
            out.write("\n".join(items.split(",")) + "\n")
        FIREFOX.open(PAGE + "index.html#rects=%s&side=99&leaves=1" % items)
        wait_started()
        self.assertEqual(state(), "fixed")
        self.assertSameRgb(rgb_of(FIREFOX.canvas_png(), "list"),
                           native_rgb("--input", listed, "--side", "99", "--leaves"), "the list")


def setUpModule():
    global WORK, PAGE, FIREFOX
    unittest.addModuleCleanup(RESOURCES.close)
    os.makedirs(ARGS.work, exist_ok=True)
    WORK = tempfile.mkdtemp(prefix="run-", dir=ARGS.work)
    PAGE = browser_test.serve(ARGS.site, log=RESOURCES.enter_context(
        open(os.path.join(WORK, "server.log"), "w")))
    FIREFOX = Firefox(ARGS.firefox, WORK)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--layout-tool", required=True)
    parser.add_argument("--firefox", default=shutil.which("firefox-esr"))
    parser.add_argument("--convert", default=shutil.which("convert"))
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()

    browser_test.run_tests(rest, lambda: WORK)


if __name__ == "__main__":
    main()
