#!/usr/bin/python3
"""The page in a second browser: headless Firefox ESR (driven over WebDriver
BiDi, see testing/firefox_bidi.py), whose screenshots of the canvas must
equal the native tool's pictures at every pixel. The server, Firefox and
its profile are made here and removed whatever happens.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import browser_test  # the server, and how the tests are run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "testing"))
import firefox_bidi  # noqa: E402  (the browser)

ARGS = None
WORK = None
RESOURCES = browser_test.RESOURCES
PAGE = None
FIREFOX = None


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
            shot = FIREFOX.screenshot("picture")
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
        self.assertSameRgb(rgb_of(FIREFOX.screenshot("picture"), "list"),
                           native_rgb("--input", listed, "--side", "99", "--leaves"), "the list")


def setUpModule():
    global WORK, PAGE, FIREFOX
    unittest.addModuleCleanup(RESOURCES.close)
    os.makedirs(ARGS.work, exist_ok=True)
    WORK = tempfile.mkdtemp(prefix="run-", dir=ARGS.work)
    PAGE = browser_test.serve(ARGS.site, log=RESOURCES.enter_context(
        open(os.path.join(WORK, "server.log"), "w")))
    FIREFOX = firefox_bidi.Firefox(ARGS.firefox, WORK, RESOURCES)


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
