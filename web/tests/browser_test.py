#!/usr/bin/env python3
"""The browser edition as a visitor sees it, in a real headless Chromium.

Serves the built site on 127.0.0.1 with http.server, drives Chromium through
chromedriver's W3C WebDriver endpoints with plain urllib, and compares the
canvas with the native renderer's picture (morvane-layout --png) pixel for
pixel. The server, chromedriver and Chromium are started here and stopped
whatever happens, also on SIGTERM.
"""

import argparse
import base64
import contextlib
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

SIDE = 512
MAX_GENERATION = 100000

ARGS = None
RESOURCES = contextlib.ExitStack()
PAGE = None  # the base address of the served site
BROWSER = None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
    }

    def log_message(self, format, *args):
        pass


def serve(site):
    """Serves `site` until the resources are closed; returns its address."""
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()

    def stop():
        server.shutdown()
        server.server_close()
        thread.join(5)

    RESOURCES.callback(stop)
    return "http://127.0.0.1:%d/" % server.server_address[1]


class Browser:
    """One chromedriver in a process group of its own, and the headless
    Chromium it starts, driven over plain HTTP."""

    def __init__(self, chromedriver, chromium, work):
        self.session = None
        self.base = None
        self.profile = tempfile.mkdtemp(prefix="chromium-", dir=work)
        port = free_port()
        self.log = open(os.path.join(work, "chromedriver.log"), "wb")
        self.driver = subprocess.Popen(
            [chromedriver, "--port=%d" % port],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.base = "http://127.0.0.1:%d" % port
        try:
            self._wait_ready()
            args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--user-data-dir=" + self.profile]
            if os.geteuid() == 0:
                args.append("--no-sandbox")
            capabilities = {"capabilities": {"alwaysMatch": {
                "browserName": "chrome",
                "goog:chromeOptions": {"binary": chromium, "args": args},
            }}}
            self.session = self._call("POST", "/session", capabilities,
                                      timeout=60)["sessionId"]
        except BaseException:
            self.close()
            raise

    def _wait_ready(self):
        deadline = time.monotonic() + 20
        while True:
            if self.driver.poll() is not None:
                raise RuntimeError("chromedriver exited with code %d; see %s"
                                   % (self.driver.returncode, self.log.name))
            try:
                if self._call("GET", "/status", timeout=2).get("ready"):
                    return
            except (OSError, RuntimeError):
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("chromedriver did not get ready within 20 s")
            time.sleep(0.1)

    def _call(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(
            self.base + path, data=data, method=method,
            headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise RuntimeError("WebDriver %s %s: %s" % (method, path, detail)) from None

    def open(self, url):
        self._call("POST", "/session/%s/url" % self.session, {"url": url})

    def run(self, script, *args):
        return self._call("POST", "/session/%s/execute/sync" % self.session,
                          {"script": script, "args": list(args)})

    def cdp(self, command, params=None):
        """Sends one DevTools protocol command to the current page."""
        return self._call("POST", "/session/%s/goog/cdp/execute" % self.session,
                          {"cmd": command, "params": params or {}})

    def close(self):
        if self.session is not None:
            with contextlib.suppress(Exception):
                self._call("DELETE", "/session/%s" % self.session, timeout=10)
            self.session = None
        # Chromium runs in chromedriver's process group: end the group.
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.driver.pid, signal.SIGTERM)
        try:
            self.driver.wait(5)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.driver.pid, signal.SIGKILL)
            self.driver.wait(5)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


# What the page shows, read in one go so that no tick falls between.
READ_PAGE = """
const canvas = document.getElementById("picture");
const result = {
  generation: Number(canvas.dataset.generation || 0),
  state: canvas.dataset.state || "",
  message: document.getElementById("message").textContent,
  now: performance.now(),
  rgb: null,
};
if (arguments[0]) {
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const parts = [];
  for (let row = 0; row < canvas.height; ++row) {
    let text = "";
    for (let i = row * canvas.width * 4, end = i + canvas.width * 4; i < end; i += 4) {
      text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    }
    parts.push(text);
  }
  result.rgb = btoa(parts.join(""));
}
return result;
"""


def open_page(url):
    """Opens `url` and waits until the page has started or stopped."""
    BROWSER.open(url)
    deadline = time.monotonic() + 20
    while not BROWSER.run(READ_PAGE, False)["state"]:
        if time.monotonic() > deadline:
            raise AssertionError("the page did not start within 20 s")
        time.sleep(0.05)


def load(query, pixels=True):
    """Opens the served page with `query`; returns what it shows once started."""
    open_page(PAGE + "index.html" + query)
    return read(pixels)


def read(pixels=True):
    shown = BROWSER.run(READ_PAGE, pixels)
    if pixels:
        shown["rgb"] = base64.b64decode(shown["rgb"])
    return shown


@functools.lru_cache(maxsize=None)
def native_picture(generation):
    """The native renderer's picture of `generation`, as RGB bytes."""
    png = os.path.join(ARGS.work, "native-%d.png" % generation)
    subprocess.run([ARGS.layout_tool, "--png", png, "--generation", str(generation)],
                   check=True, timeout=60)
    rgb = subprocess.run([ARGS.convert, png, "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE, timeout=60).stdout
    if len(rgb) != SIDE * SIDE * 3:
        raise RuntimeError("%s holds %d bytes of pixels, not %d" % (png, len(rgb), SIDE * SIDE * 3))
    return rgb


class PageCase(unittest.TestCase):
    def assertShowsNative(self, shown):
        generation = shown["generation"]
        self.assertGreaterEqual(generation, 1, "no generation shown")
        expected = native_picture(generation)
        actual = shown["rgb"]
        self.assertEqual(len(actual), len(expected))
        if actual == expected:
            return
        differing = [i for i in range(0, len(actual), 3) if actual[i:i + 3] != expected[i:i + 3]]
        first = differing[0] // 3
        saved = os.path.join(ARGS.work, "canvas-%d.ppm" % generation)
        with open(saved, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (SIDE, SIDE))
            out.write(actual)
        self.fail("generation %d: %d of %d pixels differ from the native picture, first at "
                  "x %d, y %d (canvas %s, native %s); the canvas is saved as %s"
                  % (generation, len(differing), SIDE * SIDE, first % SIDE, first // SIDE,
                     actual[first * 3:first * 3 + 3].hex(),
                     expected[first * 3:first * 3 + 3].hex(), saved))


class FixedGenerationTest(PageCase):
    def test_pictures_equal_the_native_renderer(self):
        for generation in (1, 2, 10):
            with self.subTest(generation=generation):
                shown = load("?generation=%d" % generation)
                self.assertEqual(shown["state"], "fixed")
                self.assertEqual(shown["generation"], generation)
                self.assertEqual(shown["message"], "")
                self.assertShowsNative(shown)

    def test_stays_on_the_generation_asked_for(self):
        first = load("?generation=3")
        time.sleep(2.5)
        later = read()
        self.assertEqual(later["generation"], 3)
        self.assertEqual(later["rgb"], first["rgb"])

    def test_highest_generation_is_shown(self):
        shown = load("?generation=%d" % MAX_GENERATION, pixels=False)
        self.assertEqual((shown["state"], shown["generation"]), ("fixed", MAX_GENERATION))
        self.assertEqual(shown["message"], "")


class LiveViewTest(PageCase):
    def test_page_names_itself_and_says_what_it_is(self):
        load("", pixels=False)
        texts = BROWSER.run("return [document.title, document.querySelector('h1').textContent,"
                            " document.getElementById('about').textContent];")
        self.assertEqual(texts[:2], ["Morvane", "Morvane"])
        self.assertTrue(texts[2].startswith("About"), texts[2])

    def test_starts_at_generation_one_and_advances_once_a_second(self):
        start = load("")
        self.assertEqual(start["state"], "live")
        self.assertIn(start["generation"], (1, 2), "the live view starts from seed 0")
        self.assertShowsNative(start)
        time.sleep(4)
        later = read()
        elapsed = (later["now"] - start["now"]) / 1000
        advanced = later["generation"] - start["generation"]
        self.assertLessEqual(abs(advanced - elapsed), 1,
                             "%d generations in %.2f s" % (advanced, elapsed))
        self.assertShowsNative(later)


class BadGenerationTest(PageCase):
    def test_bad_values_show_the_live_view_and_say_why(self):
        for value in ("0", "-1", "text", str(MAX_GENERATION + 1), "", "2.5", "1e3"):
            with self.subTest(value=value):
                shown = load("?generation=" + urllib.parse.quote(value))
                self.assertEqual(shown["state"], "live")
                self.assertIn("from 1 to 100000", shown["message"])
                self.assertShowsNative(shown)


class FailureTest(unittest.TestCase):
    def test_page_opened_as_a_file_says_to_serve_it(self):
        open_page("file://" + os.path.abspath(os.path.join(ARGS.site, "index.html")))
        shown = read(pixels=False)
        self.assertEqual(shown["state"], "stopped")
        self.assertIn("serve it", shown["message"])


def start_everything():
    global PAGE, BROWSER
    os.makedirs(ARGS.work, exist_ok=True)
    for name, path in (("layout tool", ARGS.layout_tool), ("chromium", ARGS.chromium),
                       ("chromedriver", ARGS.chromedriver), ("convert", ARGS.convert)):
        if not path or not os.access(path, os.X_OK):
            raise RuntimeError("no %s at '%s'" % (name, path))
    if not os.path.isfile(os.path.join(ARGS.site, "morvane.wasm")):
        raise RuntimeError("no built site in '%s'" % ARGS.site)
    PAGE = serve(ARGS.site)
    BROWSER = Browser(ARGS.chromedriver, ARGS.chromium, ARGS.work)
    RESOURCES.callback(BROWSER.close)


def setUpModule():
    unittest.addModuleCleanup(RESOURCES.close)
    start_everything()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--layout-tool", required=True)
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    parser.add_argument("--convert")
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    # A path not given (or not found by CMake) is looked for on PATH.
    for option, program in (("chromium", "chromium"), ("chromedriver", "chromedriver"),
                            ("convert", "convert")):
        given = getattr(ARGS, option)
        if not given or given.endswith("-NOTFOUND"):
            setattr(ARGS, option, shutil.which(program))

    def stop(signum, frame):
        RESOURCES.close()
        os._exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
