#!/usr/bin/python3
"""The browser edition as a visitor sees it, in a real headless Chromium.

Serves the built site on 127.0.0.1 with scripts/run --web's own server
(web/serve.py), drives Chromium through chromedriver with Debian's Selenium,
and compares the canvas with the native renderer's picture (morvane-layout
--png) pixel for pixel. The server, chromedriver and Chromium are started
here and stopped whatever happens, also on SIGTERM.
"""

import argparse
import base64
import contextlib
import functools
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

MAX_GENERATION = 100000
MAX_SEED = 2**32 - 1

ARGS = None
RESOURCES = contextlib.ExitStack()
PAGE = None  # the base address of the served site
BROWSER = None
WORK = None  # this run's folder inside --work
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve.py")


def check_isolated(browser, site):
    """Stops the timing of `site` when its page is not cross-origin isolated,
    where the clock would read to a tenth of a millisecond only."""
    if not browser.run("return window.crossOriginIsolated;"):
        sys.exit("%s: the page is not cross-origin isolated; its clock would "
                 "read to 0.1 ms only" % site)


def serve(site, isolated=False, log=None):
    """Serves `site` with scripts/run --web's server until the resources are
    closed; returns its address. Isolated: cross-origin isolated, for timings."""
    command = [sys.executable, SERVER] + (["--isolated"] if isolated else []) + ["0", site]
    server = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=log or subprocess.DEVNULL, text=True)

    def stop():
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait(5)
        server.stdout.close()

    RESOURCES.callback(stop)
    # Its first line, once it listens, names the address.
    line = server.stdout.readline()
    found = re.search(r"http://127\.0\.0\.1:\d+/", line)
    if not found:
        raise RuntimeError("the server did not start: %r (exit code %s)" % (line, server.poll()))
    return found.group(0)


class Browser:
    """One chromedriver and the headless Chromium it starts, through Selenium."""

    def __init__(self, chromedriver, chromium, work):
        self.profile = tempfile.mkdtemp(prefix="chromium-", dir=work)
        self.downloads = os.path.join(work, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--user-data-dir=" + self.profile):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
        })
        service = Service(executable_path=chromedriver,
                          log_path=os.path.join(work, "chromedriver.log"))
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(60)

    def open(self, url):
        self.driver.get(url)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def press(self, *keys):
        """Presses and releases each key in turn, as a keyboard would."""
        actions = ActionChains(self.driver)
        for key in keys:
            actions.key_down(key).key_up(key)
        actions.perform()

    def cdp(self, command, params=None):
        """Sends one DevTools protocol command to the current page."""
        return self.driver.execute_cdp_cmd(command, params or {})

    def close(self):
        with contextlib.suppress(Exception):
            self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


# What the page shows, read in one go so that no tick falls between.
READ_PAGE = """
const canvas = document.getElementById("picture");
const text = (id) => (document.getElementById(id) || {}).textContent;
const result = {
  generation: Number(canvas.dataset.generation || 0),
  state: canvas.dataset.state || "",
  message: text("message"),
  figures: text("figures"),
  announced: text("announce"),
  placed: Number(canvas.dataset.placed),
  unplaced: Number(canvas.dataset.unplaced),
  covered: Number(canvas.dataset.covered),
  step: Number(canvas.dataset.step),
  width: canvas.width,
  height: canvas.height,
  address: location.search,
  hash: location.hash,
  formMessage: text("form-message"),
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

ARROW_LEFT = Keys.ARROW_LEFT
ARROW_RIGHT = Keys.ARROW_RIGHT


def open_page(url):
    """Opens `url` and waits until the page has started or stopped."""
    # An address that differs from the page shown only in its fragment would
    # not load the page again.
    BROWSER.open("about:blank")
    BROWSER.open(url)
    wait_for(lambda shown: shown["state"] != "", "the page did not start", pixels=False)


def wait_for(condition, what, pixels=False, seconds=20):
    """What the page shows once `condition` holds for it."""
    deadline = time.monotonic() + seconds
    while True:
        shown = read(pixels)
        if condition(shown):
            return shown
        if time.monotonic() > deadline:
            raise AssertionError("%s within %d s; the page shows %r"
                                 % (what, seconds, {k: v for k, v in shown.items() if k != "rgb"}))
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


def press(*keys):
    BROWSER.press(*keys)


def list_file(items):
    """A list file for the tool holding `items` (the address's form), one a line."""
    path = os.path.join(WORK, "list-%08x.txt" % zlib.crc32(items.encode()))
    with open(path, "w") as out:
        out.write("\n".join(items.split(",")) + "\n")
    return path


def text_file(text):
    """A list file for the tool holding `text` as it stands (UTF-8)."""
    data = text.encode()
    path = os.path.join(WORK, "text-%08x.txt" % zlib.crc32(data))
    with open(path, "wb") as out:
        out.write(data)
    return path


@functools.lru_cache(maxsize=None)
def native_view(*tool_args):
    """The native tool's picture (RGB bytes) and figures of the view `tool_args` name."""
    # Borders are a picture's alone.
    figures = json.loads(subprocess.run([ARGS.layout_tool, "--json"]
                                        + [arg for arg in tool_args if arg != "--borders"],
                                        check=True, stdout=subprocess.PIPE, timeout=60).stdout)
    png = os.path.join(WORK, "native.png")
    subprocess.run([ARGS.layout_tool, "--png", png] + list(tool_args), check=True, timeout=60)
    rgb = subprocess.run([ARGS.convert, png, "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE, timeout=60).stdout
    side = figures["side"]
    if len(rgb) != side * side * 3:
        raise RuntimeError("%s holds %d bytes of pixels, not %d" % (png, len(rgb), side * side * 3))
    return {"side": side, "rgb": rgb, "placed": figures["placed"],
            "unplaced": figures["unplaced"], "covered": figures["covered"]}


def scaled(rgb, side, scale):
    """`rgb` with each pixel made scale x scale."""
    rows = []
    for y in range(side):
        row = b"".join(rgb[i:i + 3] * scale for i in range(y * side * 3, (y + 1) * side * 3, 3))
        rows.append(row * scale)
    return b"".join(rows)


def download(link):
    """The file that clicking `link` saves, and its name."""
    for old in os.listdir(BROWSER.downloads):
        os.remove(os.path.join(BROWSER.downloads, old))
    BROWSER.cdp("Browser.setDownloadBehavior",
                {"behavior": "allow", "downloadPath": BROWSER.downloads})
    BROWSER.run("document.getElementById(arguments[0]).click();", link)
    deadline = time.monotonic() + 20
    last = None
    while True:
        names = [name for name in os.listdir(BROWSER.downloads)
                 if not name.endswith(".crdownload")]
        # Done once it has bytes and no more come.
        if names:
            path = os.path.join(BROWSER.downloads, names[0])
            with open(path, "rb") as f:
                data = f.read()
            if data and data == last:
                return names[0], data
            last = data
        if time.monotonic() > deadline:
            raise AssertionError("nothing downloaded within 20 s")
        time.sleep(0.1)


class PageCase(unittest.TestCase):
    def download(self, link):
        """The file that clicking `link` saves, and its name."""
        return download(link)

    def assertPngIsNative(self, data, *tool_args):
        path = os.path.join(WORK, "downloaded.png")
        with open(path, "wb") as out:
            out.write(data)
        rgb = subprocess.run([ARGS.convert, path, "-depth", "8", "rgb:-"], check=True,
                             stdout=subprocess.PIPE, timeout=60).stdout
        self.assertTrue(rgb == native_view(*tool_args)["rgb"],
                        "the downloaded PNG differs from the tool's")

    def assertShowsNative(self, shown, *tool_args, scale=1):
        """The canvas holds the native tool's picture of `tool_args` (by default the
        generation shown), each pixel as scale x scale, and the same figures."""
        if not tool_args:
            self.assertGreaterEqual(shown["generation"], 1, "no generation shown")
            tool_args = ("--generation", str(shown["generation"]))
        native = native_view(*tool_args)
        for figure in ("placed", "unplaced", "covered"):
            self.assertEqual(shown[figure], native[figure], figure)
        side = native["side"] * scale
        self.assertEqual((shown["width"], shown["height"]), (side, side))
        expected = native["rgb"] if scale == 1 else scaled(native["rgb"], native["side"], scale)
        actual = shown["rgb"]
        self.assertEqual(len(actual), len(expected))
        if actual == expected:
            return
        differing = [i for i in range(0, len(actual), 3) if actual[i:i + 3] != expected[i:i + 3]]
        first = differing[0] // 3
        saved = os.path.join(WORK, "canvas-%s.ppm" % "-".join(tool_args).replace("/", "_"))
        with open(saved, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (side, side))
            out.write(actual)
        self.fail("%s: %d of %d pixels differ from the native picture, first at x %d, y %d "
                  "(canvas %s, native %s); the canvas is saved as %s"
                  % (" ".join(tool_args), len(differing), side * side, first % side,
                     first // side, actual[first * 3:first * 3 + 3].hex(),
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


LIST = "64x32,20x20x12,600x1,5 x 7 x 40,1x1"


class ViewTest(PageCase):
    """Every fixed view the address can ask for, against the native tool's."""

    def test_views_equal_the_native_tool(self):
        views = [
            # 99 x 99 pixels are no whole number of 16-pixel runs.
            ("?rects=%s&side=99" % urllib.parse.quote(LIST, safe=","),
             ("--input", list_file(LIST), "--side", "99")),
            ("?rects=%s&side=100&step=5&leaves=1" % urllib.parse.quote(LIST, safe=","),
             ("--input", list_file(LIST), "--side", "100", "--step", "5", "--leaves")),
            ("?rects=%s" % LIST.replace(" ", ""), ("--input", list_file(LIST))),
            ("?seed=7&generation=3", ("--seed", "7", "--generation", "3")),
            ("?seed=%d&generation=2&leaves=1" % MAX_SEED,
             ("--seed", str(MAX_SEED), "--generation", "2", "--leaves")),
        ]
        for step in (0, 1, 100, 865):
            for leaves in (False, True):
                views.append(("?generation=1&step=%d%s" % (step, "&leaves=1" if leaves else ""),
                              ("--generation", "1", "--step", str(step))
                              + (("--leaves",) if leaves else ())))
        for query, tool_args in views:
            with self.subTest(query=query):
                shown = load(query)
                self.assertEqual((shown["state"], shown["message"]), ("fixed", ""))
                self.assertShowsNative(shown, *tool_args)
                self.assertIn("%d placed, %d not placed" % (shown["placed"], shown["unplaced"]),
                              shown["figures"])
                self.assertIn("your list" if "rects" in query else "Generation ",
                              shown["figures"])

    def test_live_view_from_another_seed(self):
        start = load("?seed=5")
        self.assertEqual(start["state"], "live")
        self.assertIn(start["generation"], (1, 2))
        self.assertShowsNative(start, "--seed", "5", "--generation", str(start["generation"]))
        later = wait_for(lambda shown: shown["generation"] > start["generation"],
                         "no next generation", pixels=True, seconds=5)
        self.assertShowsNative(later, "--seed", "5", "--generation", str(later["generation"]))


class ControlTest(PageCase):
    def test_pause_resume_and_arrow_keys(self):
        start = load("", pixels=False)
        self.assertEqual(start["state"], "live")
        press(" ")
        paused = read()
        self.assertEqual(paused["state"], "paused")
        self.assertIn("Paused", paused["announced"])
        time.sleep(2.2)
        self.assertEqual(read(pixels=False)["generation"], paused["generation"])
        shown = paused["generation"]
        for key, step in ((ARROW_RIGHT, 1), (ARROW_RIGHT, 1), (ARROW_LEFT, -1)):
            press(key)
            shown += step
            after = read()
            self.assertEqual((after["state"], after["generation"]), ("paused", shown))
            self.assertShowsNative(after)
            self.assertIn("Generation %d" % shown, after["announced"])
        press(" ")
        resumed = wait_for(lambda page: page["generation"] > shown, "no tick after resuming",
                           pixels=True, seconds=5)
        self.assertEqual(resumed["state"], "live")
        self.assertEqual(resumed["generation"], shown + 1, "resumed from where it was")
        self.assertShowsNative(resumed)

    def test_arrows_do_nothing_while_live_and_stop_at_the_first_generation(self):
        load("?generation=1", pixels=False)
        press(ARROW_LEFT)
        self.assertEqual(read(pixels=False)["generation"], 1)
        press(ARROW_RIGHT)
        moved = read(pixels=False)
        self.assertEqual((moved["generation"], moved["address"]), (2, "?generation=2"))
        load("", pixels=False)
        before = read(pixels=False)["generation"]
        press(ARROW_RIGHT, ARROW_RIGHT, ARROW_RIGHT)
        self.assertLessEqual(read(pixels=False)["generation"] - before, 1,
                             "the arrows moved the running live view")

    def test_buttons_do_what_their_keys_do(self):
        load("", pixels=False)
        BROWSER.run("document.getElementById('pause').click();")
        paused = read(pixels=False)
        self.assertEqual(paused["state"], "paused")
        BROWSER.run("document.getElementById('next').click();")
        self.assertEqual(read(pixels=False)["generation"], paused["generation"] + 1)
        BROWSER.run("document.getElementById('pause').click();")
        self.assertEqual(read(pixels=False)["state"], "live")

    def test_outlines_on_and_off(self):
        load("?generation=4", pixels=False)
        press("o")
        shown = read()
        self.assertEqual(shown["address"], "?generation=4&leaves=1")
        self.assertShowsNative(shown, "--generation", "4", "--leaves")
        press("o")
        shown = read()
        self.assertEqual(shown["address"], "?generation=4")
        self.assertShowsNative(shown)

    def test_borders_on_and_off(self):
        plain = load("?generation=4")
        press("b")
        shown = read()
        self.assertEqual(shown["address"], "?generation=4&borders=1")
        self.assertEqual(BROWSER.run("return document.getElementById('borders')"
                                     ".getAttribute('aria-pressed');"), "true")
        self.assertNotEqual(shown["rgb"], plain["rgb"])
        self.assertShowsNative(shown, "--generation", "4", "--borders")
        again = load("?generation=4&borders=1")
        self.assertEqual(again["rgb"], shown["rgb"], "the address does not keep the borders")
        press("b")
        shown = read()
        self.assertEqual(shown["address"], "?generation=4")
        self.assertShowsNative(shown)

    def set_speed(self, per_second):
        BROWSER.run("const speed = document.getElementById('speed');"
                    "speed.value = arguments[0];"
                    "speed.dispatchEvent(new Event('input'));", str(per_second))

    def test_play_pauses_steps_and_starts_again(self):
        # 200 x 200 does not fit and is tried first: it adds no frame.
        items = "200x200,30x30x9,10x10x10"
        tool = ("--input", list_file(items), "--side", "100")
        load("#rects=%s&side=100" % items, pixels=False)
        self.set_speed(4)
        press("p")
        playing = wait_for(lambda page: page["state"] == "playing" and page["step"] >= 3,
                           "no play")
        press(" ")
        held = read()
        self.assertEqual(held["state"], "held")
        self.assertShowsNative(held, *tool, "--step", str(held["step"]))
        time.sleep(0.6)
        self.assertEqual(read(pixels=False)["step"], held["step"], "a paused play went on")
        # Back first: on a busy machine the play may have reached the last
        # placement before Space was read, and there → has nowhere to go.
        for key, step in ((ARROW_LEFT, -1), (ARROW_RIGHT, 1), (ARROW_LEFT, -1)):
            press(key)
            after = read()
            self.assertEqual(after["state"], "held")
            self.assertEqual(after["step"], held["step"] + step)
            self.assertShowsNative(after, *tool, "--step", str(after["step"]))
            held["step"] = after["step"]
        press(" ")
        self.assertEqual(read(pixels=False)["state"], "playing")
        press("p")
        again = read(pixels=False)
        self.assertEqual(again["state"], "playing")
        self.assertEqual(again["step"], 2, "P did not start from the first placement")
        self.assertLess(playing["step"], 20)
        self.set_speed(1000)
        done = wait_for(lambda page: page["state"] == "fixed", "the play did not end",
                        pixels=True)
        self.assertShowsNative(done, *tool)
        self.assertEqual((done["hash"], done["step"]), ("#rects=%s&side=100" % items, 20))

    def test_arrows_step_through_a_list(self):
        items = "30x30x3,10x10x2"
        tool = ("--input", list_file(items), "--side", "64")
        load("#rects=%s&side=64" % items, pixels=False)
        press(ARROW_RIGHT)
        self.assertEqual(read(pixels=False)["step"], 5, "past the list's end")
        for key, step in ((ARROW_LEFT, 4), (ARROW_LEFT, 3), (ARROW_RIGHT, 4)):
            press(key)
            shown = read()
            self.assertEqual((shown["state"], shown["step"]), ("fixed", step))
            self.assertEqual(shown["hash"], "#rects=%s&side=64&step=%d" % (items, step))
            self.assertShowsNative(shown, *tool, "--step", str(step))

    def test_speed_control_sets_rectangles_a_second(self):
        items = "8x8x400"
        load("#rects=%s&side=256" % items, pixels=False)
        # The tool's GIF timing: 400 frames in 4 s would be 1 hundredth each,
        # held to 2; past 450 placements a frame shows several.
        load("#rects=4x4x3000&side=256", pixels=False)
        self.assertGreater(int(BROWSER.run("return document.getElementById('speed').value;")),
                           300)
        load("#rects=%s&side=256" % items, pixels=False)
        self.assertEqual(BROWSER.run("return document.getElementById('speed').value;"), "50")
        self.set_speed(20)
        press("p")
        start = read(pixels=False)
        time.sleep(1.5)
        later = read(pixels=False)
        seconds = (later["now"] - start["now"]) / 1000
        self.assertEqual(later["state"], "playing")
        # Frames of 50 ms, give or take the frames a loaded machine drops.
        self.assertLessEqual(later["step"] - start["step"], 20 * seconds + 2)
        self.assertGreaterEqual(later["step"] - start["step"], 20 * seconds / 2)
        self.set_speed(100000)
        wait_for(lambda page: page["state"] == "fixed", "the play did not end", seconds=5)

    def test_play_unfolds_the_packing_rectangle_by_rectangle(self):
        items = "30x30x10,10x10x6"
        tool = ("--input", list_file(items), "--side", "64")
        load("?rects=%s&side=64" % items, pixels=False)
        press("p")
        frames = set()
        shown = read()
        while shown["state"] == "playing":
            # The frame on the canvas and its figures are read together.
            self.assertShowsNative(shown, *tool, "--step", str(shown["step"]))
            frames.add(shown["step"])
            shown = read()
        self.assertEqual(shown["state"], "fixed")
        self.assertShowsNative(shown, *tool)
        self.assertGreaterEqual(len(frames), 2, "frames seen: %s" % sorted(frames))
        self.assertLess(min(frames), 16, "frames seen: %s" % sorted(frames))


class LongListTest(PageCase):
    def test_a_list_one_line_longer_than_the_box_shows_waits_unshown(self):
        box = "return document.getElementById('list-text').hidden;"
        for count, hidden in ((5000, False), (5001, True)):
            with self.subTest(lines=count):
                # Sizes that alternate, so that no two lines are one item.
                items = ",".join("1x%d" % (1 + i % 2) for i in range(count))
                load("#rects=%s&side=256" % items, pixels=False)
                wait_for(lambda page: page["state"] == "fixed", "the list was not shown",
                         seconds=60)
                self.assertEqual(BROWSER.run(box), hidden)
        # Once shown, the box holds the list, and what is packed is its edit.
        BROWSER.run("document.getElementById('list-show').click();"
                    "document.getElementById('list-text').value = '3x3';"
                    "document.querySelector('#list-form button[type=submit]').click();")
        packed = wait_for(lambda page: page["state"] == "fixed" and page["hash"].startswith(
            "#rects=3x3"), "the edited list was not packed", seconds=60)
        self.assertEqual(packed["placed"], 1)

    def test_the_longest_list_travels_in_the_fragment_and_reloads(self):
        # 100,000 rectangles, hardly two alike in a row: some 700 KB of
        # address, ten times what the server would take in a query.
        state = 12345
        lines = []
        for _ in range(100000):
            state = (state * 1103515245 + 12345) % 2**31
            lines.append("%dx%d" % (1 + state % 97, 1 + (state >> 8) % 89))
        tool = ("--input", list_file(",".join(lines)), "--side", "2048")
        native = native_view(*tool)
        load("", pixels=False)
        BROWSER.run("document.getElementById('list-text').value = arguments[0];"
                    "document.getElementById('list-side').value = '2048';"
                    "document.querySelector('#list-form button[type=submit]').click();",
                    "\n".join(lines))
        shown = wait_for(lambda page: page["state"] == "fixed", "the long list was not shown",
                         seconds=60)
        self.assertTrue(shown["hash"].startswith("#rects="), shown["hash"][:40])
        self.assertGreater(len(shown["hash"]), 64 * 1024)
        BROWSER.driver.refresh()
        again = wait_for(lambda page: page["state"] == "fixed", "the reloaded list", seconds=60)
        for figure in ("placed", "unplaced", "covered"):
            self.assertEqual(again[figure], native[figure], figure)
        self.assertEqual((again["step"], again["message"]), (100000, ""))
        # The form holds the list unshown, as laying out its lines would
        # take the browser a second, until it is asked for.
        box = "const box = document.getElementById('list-text');"
        items = urllib.parse.unquote(shown["hash"][len("#rects="):].split("&")[0])
        self.assertEqual(BROWSER.run(box + "return [box.hidden, box.value];"), [True, ""])
        self.assertIn("{:,} lines".format(items.count(",") + 1),
                      BROWSER.run("return document.getElementById('list-hidden').textContent;"))
        BROWSER.run("document.getElementById('list-show').click();")
        self.assertEqual(BROWSER.run(box + "return [box.hidden, box.offsetHeight > 0,"
                                     "document.getElementById('list-hidden').hidden, box.value];"),
                         [False, True, True, items.replace(",", "\n")])
        # What waited unshown is what the form packs again.
        BROWSER.driver.refresh()
        wait_for(lambda page: page["state"] == "fixed", "the list reloaded again", seconds=60)
        BROWSER.run("document.getElementById('list-side').value = '1024';"
                    "document.querySelector('#list-form button[type=submit]').click();")
        packed = wait_for(lambda page: page["width"] == 1024, "the list packed again", seconds=60)
        native = native_view("--input", list_file(",".join(lines)), "--side", "1024")
        for figure in ("placed", "unplaced", "covered"):
            self.assertEqual(packed[figure], native[figure], figure)


def png_size(path):
    """A PNG file's width and height, from its header."""
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG" % path)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def system_pngs(count):
    """Real images nobody here made: every 100th PNG of the system's."""
    found = []
    for root, _, names in os.walk("/usr/share"):
        found += [os.path.join(root, name) for name in names if name.endswith(".png")]
    return [path for path in sorted(found)[::100] if "," not in path and "#" not in path][:count]


def premultiplied(rgba):
    """RGBA pixels as a canvas holds them: each colour times its alpha,
    rounded, and nothing where alpha is 0."""
    out = bytearray(len(rgba))
    for i in range(0, len(rgba), 4):
        alpha = rgba[i + 3]
        for c in range(3):
            out[i + c] = (rgba[i + c] * alpha + 127) // 255
        out[i + 3] = alpha
    return bytes(out)


def bomb_png(path, side):
    """A grey PNG of side x side pixels, all black, in a few hundred KB."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    pack = zlib.compressobj(9)
    row = bytes(side + 1)  # filter 0, then the row's pixels
    data = b"".join(pack.compress(row) for _ in range(side)) + pack.flush()
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
                  + chunk(b"IDAT", data) + chunk(b"IEND", b""))


class ImageTest(PageCase):
    def give_images(self, paths, side, packed=True):
        load("", pixels=False)
        BROWSER.run("document.getElementById('list-side').value = arguments[0];", str(side))
        BROWSER.driver.find_element("id", "list-images").send_keys("\n".join(paths))
        if not packed:
            return wait_for(lambda page: page["formMessage"].startswith("These files"),
                            "the files were not refused", seconds=60)
        return wait_for(lambda page: page["state"] == "fixed", "the images were not packed",
                        pixels=True, seconds=60)

    def form_items(self):
        return BROWSER.run("return [...document.querySelectorAll('#form-message li')]"
                           ".map((item) => item.textContent);")

    def test_an_image_is_named_as_the_tool_names_it(self):
        # A "#" would start a comment in a list: the page makes no list text of
        # its images, and names them as the tool does.
        folder = tempfile.mkdtemp(dir=WORK)
        paths = []
        for name, source in (("hash#x.png", system_pngs(2)[0]), ("b.png", system_pngs(2)[1])):
            paths.append(os.path.join(folder, name))
            shutil.copyfile(source, paths[-1])
        self.give_images(paths, 1)
        self.assertEqual(self.form_items(), [])
        misfits = BROWSER.run("return [...document.querySelectorAll('#misfits li')]"
                              ".map((item) => item.textContent);")
        self.assertEqual([line.split(":")[0] for line in misfits],
                         ["line 1, hash#x.png", "line 2, b.png"])
        saved, data = self.download("download-json")
        self.assertEqual([rect["name"] for rect in json.loads(data)["rects"]],
                         ["hash#x.png", "b.png"])

    def test_images_with_colour_profiles_are_named_as_the_tool_names_them(self):
        # Copies of the system's PNGs, each given a profile chunk after its
        # header (iCCP; gAMA with cHRM; gAMA alone, which is none).
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data)))
        folder = tempfile.mkdtemp(dir=WORK)
        carried = [chunk(b"iCCP", b"icc\0\0x"), chunk(b"gAMA", struct.pack(">I", 45455))
                   + chunk(b"cHRM", bytes(32)), chunk(b"gAMA", struct.pack(">I", 45455)), b""]
        paths = []
        for i, (source, extra) in enumerate(zip(system_pngs(len(carried)), carried)):
            with open(source, "rb") as f:
                png = f.read()
            paths.append(os.path.join(folder, "p%d.png" % i))
            with open(paths[-1], "wb") as out:
                out.write(png[:33] + extra + png[33:])
        # A file given alone is named as given: its name, in its folder.
        told = subprocess.run([ARGS.layout_tool, "--images"] + [os.path.basename(p) for p in paths]
                              + ["--side", "4096", "--atlas", os.path.join(WORK, "profiles.png")],
                              check=True, stderr=subprocess.PIPE, timeout=60,
                              cwd=folder).stderr.decode()
        self.assertIn("p0.png", told)
        self.give_images(paths, 4096)
        shown = read(pixels=False)
        self.assertEqual(shown["formMessage"],
                         told.removeprefix("morvane-layout: ").removesuffix("\n") + ".")

    def test_two_images_of_one_name_are_refused_as_the_tool_refuses_them(self):
        with open(system_pngs(1)[0], "rb") as f:
            png = base64.b64encode(f.read()).decode()
        load("", pixels=False)
        # Dropped from two places: files of one name, which no list may hold.
        BROWSER.run("const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));"
                    "const dropped = new DataTransfer();"
                    "for (let i = 0; i < 2; ++i) {"
                    "  dropped.items.add(new File([bytes], 'a.png', { type: 'image/png' }));"
                    "}"
                    "document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped,"
                    "                                                   bubbles: true }));", png)
        shown = wait_for(lambda page: page["formMessage"].startswith("The images were not"),
                         "the images were not refused", seconds=60)
        self.assertEqual(self.form_items(), ['"a.png" is both \'a.png\' and \'a.png\'.'],
                         shown["formMessage"])
        self.assertEqual(shown["state"], "paused")

    def test_a_dropped_folder_names_its_images_by_their_paths_inside_it(self):
        folder = tempfile.mkdtemp(dir=WORK)
        sources = small_system_pngs(3)
        places = ["loose.png", os.path.join("top", "sub", "a.png"), os.path.join("top", "b.png")]
        for source, place in zip(sources, places):
            os.makedirs(os.path.dirname(os.path.join(folder, place)), exist_ok=True)
            shutil.copyfile(source, os.path.join(folder, place))
        # The file alone, then the folder's images in the byte order of
        # their paths inside it, named as the tool names them.
        for names in ("relative", "full"):
            with self.subTest(names=names):
                listed = json.loads(subprocess.run(
                    [ARGS.layout_tool, "--images", "loose.png", "top", "--names", names,
                     "--json"], check=True, cwd=folder, stdout=subprocess.PIPE,
                    timeout=60).stdout)["rects"]
                expected = "".join("%dx%d %s\n" % (rect["width"], rect["height"], rect["name"])
                                   for rect in sorted(listed, key=lambda rect: rect["line"]))
                self.assertIn("sub/a.png\n", expected)
                load("", pixels=False)
                BROWSER.run("document.getElementById('list-names').value = arguments[0];", names)
                for kind in ("dragEnter", "dragOver", "drop"):
                    BROWSER.cdp("Input.dispatchDragEvent", {
                        "type": kind, "x": 100, "y": 100,
                        "data": {"items": [], "dragOperationsMask": 1,
                                 "files": [os.path.join(folder, "loose.png"),
                                           os.path.join(folder, "top")]}})
                wait_for(lambda page: page["state"] == "fixed", "the images were not packed",
                         seconds=60)
                self.assertEqual(BROWSER.run("return document.getElementById('list-text').value;"),
                                 expected)

    def test_each_file_not_read_is_named_once_with_why(self):
        folder = tempfile.mkdtemp(dir=WORK)
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "w") as out:
            out.write("no image\n")
        # 16,000 x 16,000 pixels in some 250 KB: refused by its header alone.
        bomb = os.path.join(folder, "bomb.png")
        bomb_png(bomb, 16000)
        self.give_images([system_pngs(1)[0], notes, bomb], 512, packed=False)
        items = self.form_items()
        self.assertEqual([item.split(":")[0] for item in items], ["notes.txt", "bomb.png"],
                         items)
        self.assertIn("too large", items[1])

    def test_image_files_are_packed_by_their_sizes_and_names(self):
        paths = system_pngs(40)
        self.assertGreaterEqual(len(paths), 10, "too few PNG files under /usr/share")
        expected = "".join("%dx%d %s\n" % (png_size(path) + (os.path.basename(path),))
                           for path in paths)
        shown = self.give_images(paths, 1024)
        self.assertEqual(BROWSER.run("return document.getElementById('list-text').value;"),
                         expected)
        self.assertShowsNative(shown, "--input", text_file(expected), "--side", "1024")

    def test_atlas_is_the_tools_atlas_of_the_same_files(self):
        paths = system_pngs(40)
        shown = self.give_images(paths, "auto")
        atlas = os.path.join(WORK, "atlas.png")
        subprocess.run([ARGS.layout_tool, "--images"] + paths
                       + ["--side", "auto", "--atlas", atlas], check=True, timeout=60)
        side = shown["width"]
        rgba = subprocess.run([ARGS.convert, atlas, "-depth", "8", "rgba:-"], check=True,
                              stdout=subprocess.PIPE, timeout=60).stdout
        shown = BROWSER.run(
            "const atlas = document.getElementById('atlas');"
            "if (document.getElementById('atlas-view').hidden) { return null; }"
            "const data = atlas.getContext('2d').getImageData(0, 0, atlas.width, atlas.height)"
            ".data; let text = '';"
            "for (let i = 0; i < data.length; ++i) { text += String.fromCharCode(data[i]); }"
            "return [atlas.width, atlas.height, btoa(text)];")
        self.assertIsNotNone(shown, "no atlas shown")
        self.assertEqual(shown[:2], [side, side])
        self.assertEqual(len(rgba), side * side * 4, "the tool's atlas has another size")
        # A canvas keeps its colours multiplied by their alpha: compared so.
        self.assertTrue(premultiplied(base64.b64decode(shown[2])) == premultiplied(rgba),
                        "the atlas on the canvas differs from the tool's")
        # The browser's deflate makes a file of the tool's size; without it,
        # the module's own makes a larger one of the same pixels.
        for compressor, most in (("the browser's", 1.1), ("the module's", None)):
            with self.subTest(compressor=compressor):
                if most is None:
                    BROWSER.run("delete window.CompressionStream;")
                saved, data = self.download("download-atlas")
                self.assertEqual(saved, "morvane-atlas.png")
                path = os.path.join(WORK, "downloaded-atlas.png")
                with open(path, "wb") as out:
                    out.write(data)
                downloaded = subprocess.run([ARGS.convert, path, "-depth", "8", "rgba:-"],
                                            check=True, stdout=subprocess.PIPE,
                                            timeout=60).stdout
                self.assertTrue(downloaded == rgba,
                                "the downloaded atlas differs from the tool's")
                if most is not None:
                    self.assertLessEqual(len(data), most * os.path.getsize(atlas),
                                         "the downloaded atlas is more than a tenth larger "
                                         "than the tool's")


def small_system_pngs(count, most=64):
    """Real PNGs of the system's, none more than `most` a side, of distinct
    file names."""
    found, names = [], set()
    for root, _, files in os.walk("/usr/share"):
        for name in sorted(files):
            path = os.path.join(root, name)
            if not name.endswith(".png") or name in names:
                continue
            try:
                width, height = png_size(path)
            except (OSError, ValueError):
                continue
            if width <= most and height <= most:
                found.append(path)
                names.add(name)
            if len(found) == count:
                return found
    return found


class AtlasDataTest(PageCase):
    """The atlas data the page downloads, against the tool's --data for the
    same folder of images and options."""

    # Each case: the format, the form's fields (set by id) and the tool's
    # options that mean the same.
    CASES = [
        ("hash", {"list-side": "auto", "list-trim": True},
         ["--side", "auto", "--trim"]),
        ("array", {"list-sheet": "96x96", "list-sheets": "all", "list-trim": True,
                   "list-alias": True},
         ["--sheet", "96x96", "--sheets", "all", "--trim", "--alias"]),
        ("multiatlas", {"list-sheet": "96x96", "list-sheets": "all", "list-padding": "1"},
         ["--sheet", "96x96", "--sheets", "all", "--padding", "1"]),
        ("multipack", {"list-size": True, "list-max-size": "128x96", "list-sheets": "all",
                       "list-padding": "1", "list-edge": "2", "list-trim": True,
                       "list-names": "full"},
         ["--size", "auto", "--max-size", "128x96", "--sheets", "all", "--padding", "1",
          "--edge", "2", "--trim", "--names", "full"]),
        ("hash", {"list-sheet": "96x96", "list-sheets": "all", "list-rotate": True,
                  "list-extrude": "1", "list-premultiply": True, "list-alias": True},
         ["--sheet", "96x96", "--sheets", "all", "--rotate", "--extrude", "1", "--premultiply",
          "--alias"]),
        ("starling", {"list-sheet": "80x80", "list-sheets": "all", "list-trim": True,
                      "list-names": "base", "list-strip-extension": True, "list-pot": False},
         ["--sheet", "80x80", "--sheets", "all", "--trim", "--names", "base",
          "--strip-extension"]),
    ]

    def setUp(self):
        # A folder of real images, some in a folder inside it, and a copy of
        # one under another name, which --alias packs once.
        self.root = tempfile.mkdtemp(prefix="atlas-data-", dir=WORK)
        self.folder = os.path.join(self.root, "images")
        sources = small_system_pngs(24)
        self.assertGreaterEqual(len(sources), 12, "too few small PNG files under /usr/share")
        for i, source in enumerate(sources):
            inside = os.path.join("sub", os.path.basename(source)) if i % 3 == 0 \
                else os.path.basename(source)
            os.makedirs(os.path.dirname(os.path.join(self.folder, inside)), exist_ok=True)
            shutil.copyfile(source, os.path.join(self.folder, inside))
        shutil.copyfile(sources[1], os.path.join(self.folder, "the-copy.png"))

    def set_form(self, fields, data_format):
        BROWSER.run(
            "const fields = arguments[0];"
            "for (const field of document.querySelectorAll('#list-form input, #list-form select'))"
            "{ if (field.type === 'checkbox') { field.checked = false; }"
            "  else if (field.type !== 'file') { field.value = field.defaultValue; }"
            "  if (field.tagName === 'SELECT') { field.selectedIndex = 0; } }"
            "for (const [id, value] of Object.entries(fields)) {"
            "  const field = document.getElementById(id);"
            "  if (field.type === 'checkbox') { field.checked = value; }"
            "  else { field.value = value; } }"
            "document.getElementById('list-format').value = arguments[1];",
            fields, data_format)

    def test_data_download_is_the_tools_data_byte_for_byte(self):
        for number, (data_format, fields, tool_args) in enumerate(self.CASES):
            with self.subTest(format=data_format, case=number):
                out = "out-%d" % number
                extension = ".xml" if data_format == "starling" else ".json"
                os.makedirs(os.path.join(self.root, out))
                subprocess.run([ARGS.layout_tool, "--images", "images", "--atlas",
                                os.path.join(out, "morvane-atlas.png"), "--data",
                                os.path.join(out, "morvane-atlas" + extension),
                                "--format", data_format] + tool_args,
                               check=True, cwd=self.root, timeout=60)
                written = sorted(name for name in os.listdir(os.path.join(self.root, out))
                                 if name.endswith(extension))
                load("", pixels=False)
                self.set_form(fields, data_format)
                BROWSER.driver.find_element("id", "list-folder").send_keys(self.folder)
                shown = wait_for(lambda page: page["state"] == "fixed",
                                 "the images were not packed", seconds=60)
                self.assertEqual(shown["formMessage"], "")
                # The address keeps the options, what is left at its default
                # unwritten.
                kept = [name[len("list-"):] + "=1" for name, value in fields.items()
                        if value is True and name != "list-size"]
                if data_format != "hash":
                    kept.append("format=" + data_format)
                for option in kept:
                    self.assertIn("&" + option, shown["hash"])
                sheets = int(BROWSER.run("return document.getElementById('sheet-shown').max;")
                             or 1)
                if data_format == "multiatlas":
                    self.assertEqual(written, ["morvane-atlas.json"])
                else:
                    self.assertEqual(len(written), sheets)
                if number > 0:
                    self.assertGreater(sheets, 1, "the case is meant for several sheets")
                for sheet in range(1, sheets + 1):
                    BROWSER.run("const shown = document.getElementById('sheet-shown');"
                                "shown.value = arguments[0];"
                                "shown.dispatchEvent(new Event('change'));", str(sheet))
                    saved, data = self.download("download-data")
                    expected = written[0] if data_format == "multiatlas" else \
                        "morvane-atlas%s%s" % ("" if sheet == 1 else "-%d" % sheet, extension)
                    self.assertEqual(saved, expected)
                    self.assertEqual(BROWSER.run("return document.getElementById("
                                                 "'download-data').textContent;"),
                                     "Download the atlas data (%s)" % expected)
                    with open(os.path.join(self.root, out, expected), "rb") as f:
                        tools = f.read()
                    self.assertTrue(data == tools, "sheet %d: the page's %s differs from the "
                                    "tool's:\n%s\n%s" % (sheet, saved, data[:400], tools[:400]))

    def test_atlas_of_each_kind_is_the_tools_atlas(self):
        cases = [
            ({"list-side": "auto", "list-trim": True}, ["--side", "auto", "--trim"]),
            ({"list-sheet": "96x96", "list-sheets": "all", "list-trim": True,
              "list-rotate": True, "list-extrude": "2", "list-premultiply": True},
             ["--sheet", "96x96", "--sheets", "all", "--trim", "--rotate", "--extrude", "2",
              "--premultiply"]),
        ]
        for number, (fields, tool_args) in enumerate(cases):
            with self.subTest(options=" ".join(tool_args)):
                atlas = os.path.join(self.root, "atlas-%d.png" % number)
                subprocess.run([ARGS.layout_tool, "--images", "images", "--atlas", atlas]
                               + tool_args, check=True, cwd=self.root, timeout=60)
                load("", pixels=False)
                self.set_form(fields, "hash")
                BROWSER.driver.find_element("id", "list-folder").send_keys(self.folder)
                wait_for(lambda page: page["state"] == "fixed", "the images were not packed",
                         seconds=60)
                rgba = subprocess.run([ARGS.convert, atlas, "-depth", "8", "rgba:-"],
                                      check=True, stdout=subprocess.PIPE, timeout=60).stdout
                shown = BROWSER.run(
                    "const atlas = document.getElementById('atlas');"
                    "const data = atlas.getContext('2d')"
                    ".getImageData(0, 0, atlas.width, atlas.height).data; let text = '';"
                    "for (let i = 0; i < data.length; ++i) {"
                    "  text += String.fromCharCode(data[i]); }"
                    "return [atlas.width * atlas.height * 4, btoa(text)];")
                self.assertEqual(shown[0], len(rgba), "the atlas has another size than the tool's")
                self.assertTrue(premultiplied(base64.b64decode(shown[1])) == premultiplied(rgba),
                                "the atlas on the canvas differs from the tool's")
                saved, data = self.download("download-atlas")
                downloaded = os.path.join(self.root, "downloaded-%d.png" % number)
                with open(downloaded, "wb") as out:
                    out.write(data)
                self.assertTrue(subprocess.run([ARGS.convert, downloaded, "-depth", "8", "rgba:-"],
                                               check=True, stdout=subprocess.PIPE,
                                               timeout=60).stdout == rgba,
                                "the downloaded atlas differs from the tool's")
        # A reload packs the images' list, and the form keeps their options.
        BROWSER.driver.refresh()
        wait_for(lambda page: page["state"] == "fixed", "the list did not reload", seconds=60)
        self.assertEqual(BROWSER.run("return ['list-trim', 'list-rotate', 'list-premultiply',"
                                     "'list-extrude', 'list-sheet'].map((id) => {"
                                     "const field = document.getElementById(id);"
                                     "return field.type === 'checkbox' ? field.checked"
                                     " : field.value; });"),
                         [True, True, True, "2", "96x96"])


class DownloadTest(PageCase):
    def test_picture_download_equals_the_tools_png(self):
        BROWSER.cdp("Emulation.setDeviceMetricsOverride",
                    {"width": 1200, "height": 900, "deviceScaleFactor": 2, "mobile": False})
        try:
            views = [
                ("?seed=3&generation=5&leaves=1", "morvane-seed-3-generation-5.png",
                 ("--seed", "3", "--generation", "5", "--leaves")),
                ("#rects=%s&side=99&step=4" % LIST.replace(" ", ""), "morvane-list.png",
                 ("--input", list_file(LIST), "--side", "99", "--step", "4")),
            ]
            for query, name, tool_args in views:
                with self.subTest(query=query):
                    load(query, pixels=False)
                    saved, data = self.download("download-picture")
                    self.assertEqual(saved, name)
                    self.assertPngIsNative(data, *tool_args)
                    # The canvas keeps its own scale.
                    self.assertShowsNative(read(), *tool_args, scale=2)
        finally:
            BROWSER.cdp("Emulation.clearDeviceMetricsOverride")


class ListJobTest(PageCase):
    """Lists packed with the tool's options, against the tool's own outputs."""

    # One item a line and no two alike in a row, so that the address's items
    # are the file's lines.
    TEXT = "64x32 a.png\n20x20x12 b\n600x1\n5x7x40\n1x1 last one\n"

    def list_address(self, options):
        items = ",".join(self.TEXT.strip().split("\n"))
        return "#rects=%s&%s" % (urllib.parse.quote(items, safe=",x"), options)

    def tool(self, *tool_args, cwd=None):
        return subprocess.run([ARGS.layout_tool] + list(tool_args), check=True, cwd=cwd,
                              stdout=subprocess.PIPE, timeout=60).stdout

    def test_json_download_is_the_tools_json_byte_for_byte(self):
        with open(os.path.join(WORK, "morvane-list.txt"), "w") as out:
            out.write(self.TEXT)
        cases = [
            ("side=99&step=4&leaves=1", ("--side", "99", "--step", "4", "--leaves")),
            ("side=auto&padding=2", ("--side", "auto", "--padding", "2")),
            ("sheet=64x40&sheets=all", ("--sheet", "64x40", "--sheets", "all")),
            ("side=auto&sheets=2", ("--side", "auto", "--sheets", "2")),
            ("side=auto&rotate=1&padding=1", ("--side", "auto", "--rotate", "--padding", "1")),
            ("side=auto&rotate=1&sheets=all&max-size=608x608",
             ("--side", "auto", "--rotate", "--sheets", "all", "--max-size", "608x608")),
            ("side=70&sheets=2&padding=1", ("--side", "70", "--sheets", "2", "--padding", "1")),
            ("sheet=70x64&sheets=all&rotate=1&edge=3&extrude=1",
             ("--sheet", "70x64", "--sheets", "all", "--rotate", "--edge", "3", "--extrude", "1")),
            ("padding=2&size=auto", ("--size", "auto", "--padding", "2")),
            ("pot=1&size=auto&max-size=1024x64", ("--size", "auto", "--pot", "--max-size",
                                                  "1024x64")),
            # A step view of several sheets: the sheet shown, as --show K.
            ("sheet=64x40&sheets=all&show=2&step=3&leaves=1",
             ("--sheet", "64x40", "--sheets", "all", "--show", "2", "--step", "3", "--leaves")),
            ("sheet=64x40&sheets=all&show=3&leaves=1",
             ("--sheet", "64x40", "--sheets", "all", "--show", "3", "--leaves")),
        ]
        for options, tool_args in cases:
            with self.subTest(options=options):
                shown = load(self.list_address(options), pixels=False)
                self.assertEqual((shown["state"], shown["message"]), ("fixed", ""))
                saved, data = self.download("download-json")
                self.assertEqual(saved, "morvane-list.json")
                expected = self.tool("--json", "--input", "morvane-list.txt", *tool_args,
                                     cwd=WORK)
                self.assertEqual(data.decode(), expected.decode())

    def test_every_sheet_is_the_tools_picture_and_the_misfits_are_listed(self):
        listed = text_file(self.TEXT)
        prefix = os.path.join(WORK, "sheets.png")
        self.tool("--input", listed, "--sheet", "64x40", "--sheets", "all", "--png", prefix)
        sheets = 1
        while os.path.exists(os.path.join(WORK, "sheets-%d.png" % (sheets + 1))):
            sheets += 1
        self.assertGreater(sheets, 1)
        for sheet in range(1, sheets + 1):
            with self.subTest(sheet=sheet):
                shown = load(self.list_address("sheet=64x40&sheets=all&show=%d" % sheet))
                self.assertEqual((shown["state"], shown["message"]), ("fixed", ""))
                self.assertEqual((shown["width"], shown["height"]), (64, 40))
                png = prefix if sheet == 1 else os.path.join(WORK, "sheets-%d.png" % sheet)
                rgb = subprocess.run([ARGS.convert, png, "-depth", "8", "rgb:-"], check=True,
                                     stdout=subprocess.PIPE, timeout=60).stdout
                self.assertTrue(shown["rgb"] == rgb, "sheet %d differs from the tool's" % sheet)
                self.assertIn("sheet %d of %d" % (sheet, sheets), shown["figures"])
        # Step by step, with its leaves: the tool's --show K of the same.
        for sheet, step in ((2, 3), (sheets, 1)):
            with self.subTest(sheet=sheet, step=step):
                shown = load(self.list_address("sheet=64x40&sheets=all&show=%d&step=%d&leaves=1"
                                               % (sheet, step)))
                self.assertEqual((shown["state"], shown["message"]), ("fixed", ""))
                stepped = os.path.join(WORK, "stepped.png")
                self.tool("--input", listed, "--sheet", "64x40", "--sheets", "all", "--show",
                          str(sheet), "--step", str(step), "--leaves", "--png", stepped)
                rgb = subprocess.run([ARGS.convert, stepped, "-depth", "8", "rgb:-"], check=True,
                                     stdout=subprocess.PIPE, timeout=60).stdout
                self.assertTrue(shown["rgb"] == rgb, "sheet %d at step %d differs" % (sheet, step))
        # Beyond the sheets packed, the tool's message, and the first sheet.
        shown = load(self.list_address("sheet=64x40&sheets=all&show=%d" % (sheets + 1)),
                     pixels=False)
        self.assertEqual(shown["message"], "show must be between 1 and %d (the sheets packed), "
                         "not %d; showing sheet 1." % (sheets, sheets + 1))
        self.assertIn("sheet 1 of %d" % sheets, shown["figures"])
        load(self.list_address("sheet=64x40&sheets=all"), pixels=False)
        # 600 x 1 fits no 64 x 40 sheet: line 3, no name.
        misfits = BROWSER.run("return [...document.querySelectorAll('#misfits li')]"
                              ".map((item) => item.textContent);")
        self.assertEqual(misfits, ["line 3: 600 \u00d7 1"])

    def test_each_sheet_of_a_turned_extruded_job_steps_as_the_tools_show(self):
        # Strips that only a narrow room beside a block takes, turned.
        text = "40x40x2 block\n30x4x4 bar\n9x9x3 box\n"
        items = ",".join(text.strip().split("\n"))
        options = ("sheet=52x44&padding=1&extrude=1&rotate=1&sheets=all",
                   ("--sheet", "52x44", "--padding", "1", "--extrude", "1", "--rotate",
                    "--sheets", "all"))
        listed = text_file(text)
        prefix = os.path.join(WORK, "turned.png")
        self.tool("--input", listed, *options[1], "--png", prefix)
        sheets = 1
        while os.path.exists(os.path.join(WORK, "turned-%d.png" % (sheets + 1))):
            sheets += 1
        self.assertGreater(sheets, 1)
        turned = self.tool("--input", listed, *options[1], "--csv").decode()
        self.assertIn(",1\n", turned)  # some are placed turned
        for sheet in range(1, sheets + 1):
            for step in (1, 2):
                with self.subTest(sheet=sheet, step=step):
                    shown = load("#rects=%s&%s&show=%d&step=%d&leaves=1"
                                 % (urllib.parse.quote(items, safe=",x"), options[0], sheet,
                                    step))
                    self.assertEqual((shown["state"], shown["message"]), ("fixed", ""))
                    stepped = os.path.join(WORK, "turned-step.png")
                    self.tool("--input", listed, *options[1], "--show", str(sheet), "--step",
                              str(step), "--leaves", "--png", stepped)
                    rgb = subprocess.run([ARGS.convert, stepped, "-depth", "8", "rgb:-"],
                                         check=True, stdout=subprocess.PIPE, timeout=60).stdout
                    self.assertTrue(shown["rgb"] == rgb,
                                    "sheet %d at step %d differs" % (sheet, step))
        # The play of one of them, frame by frame, is the tool's steps.
        load("#rects=%s&%s&show=%d" % (urllib.parse.quote(items, safe=",x"), options[0], sheets),
             pixels=False)
        press("p")
        frames = set()
        shown = read()
        while shown["state"] == "playing":
            stepped = os.path.join(WORK, "turned-play.png")
            self.tool("--input", listed, *options[1], "--show", str(sheets), "--step",
                      str(shown["step"]), "--png", stepped)
            rgb = subprocess.run([ARGS.convert, stepped, "-depth", "8", "rgb:-"], check=True,
                                 stdout=subprocess.PIPE, timeout=60).stdout
            self.assertTrue(shown["rgb"] == rgb, "the play's step %d differs" % shown["step"])
            frames.add(shown["step"])
            shown = read()
        self.assertEqual(shown["state"], "fixed")
        self.assertGreaterEqual(len(frames), 2, "frames seen: %s" % sorted(frames))

    def test_each_sheets_picture_downloads_as_the_tools_file_of_that_sheet(self):
        # The tool's --png of the name the page gives the list's picture.
        tools = os.path.join(WORK, "tools-sheets")
        downloaded = os.path.join(WORK, "downloaded-sheets")
        for folder in (tools, downloaded):
            os.makedirs(folder)
        self.tool("--input", text_file(self.TEXT), "--sheet", "64x40", "--sheets", "all",
                  "--png", os.path.join(tools, "morvane-list.png"))
        sheets = len(os.listdir(tools))
        self.assertGreater(sheets, 1)
        for sheet in range(1, sheets + 1):
            with self.subTest(sheet=sheet):
                load(self.list_address("sheet=64x40&sheets=all&show=%d" % sheet), pixels=False)
                saved, data = self.download("download-picture")
                self.assertIn(saved, os.listdir(tools))
                with open(os.path.join(downloaded, saved), "wb") as out:
                    out.write(data)
                pixels = [subprocess.run([ARGS.convert, os.path.join(folder, saved), "-depth", "8",
                                          "rgb:-"], check=True, stdout=subprocess.PIPE,
                                         timeout=60).stdout for folder in (downloaded, tools)]
                self.assertTrue(pixels[0] == pixels[1],
                                "sheet %d's picture differs from the tool's %s" % (sheet, saved))
        self.assertEqual(sorted(os.listdir(downloaded)), sorted(os.listdir(tools)))

    def test_a_misfit_is_named_with_its_line_and_size(self):
        for items, shown in (("64x64%20ok,5000x5000%20huge.png", "line 2, huge.png: 5000"),
                             # A tab inside a name is part of it.
                             ("5000x5000%20a%09b", "line 1, a\tb: 5000")):
            with self.subTest(items=items):
                load("#rects=%s&side=4096" % items, pixels=False)
                self.assertEqual(BROWSER.run("return [...document.querySelectorAll"
                                             "('#misfits li')].map((item) => item.textContent);"),
                                 [shown + " \u00d7 5000"])
        load("#rects=64x64&side=4096", pixels=False)
        self.assertEqual(BROWSER.run("return document.getElementById('misfits').textContent;"),
                         "")

    def test_form_packs_with_the_tools_options(self):
        load("", pixels=False)
        BROWSER.run("document.getElementById('list-text').value = arguments[0];"
                    "document.getElementById('list-side').value = 'auto';"
                    "document.getElementById('list-padding').value = '3';"
                    "document.querySelector('#list-form button[type=submit]').click();",
                    self.TEXT)
        shown = wait_for(lambda page: page["state"] == "fixed", "the list was not shown",
                         pixels=True)
        self.assertTrue(shown["hash"].endswith("&side=auto&padding=3"), shown["hash"])
        self.assertShowsNative(shown, "--input", text_file(self.TEXT), "--side", "auto",
                               "--padding", "3")
        for field, value, said in (("list-side", "0", "side must be"),
                                   ("list-sheets", "none", "sheets must be")):
            BROWSER.run("document.getElementById(arguments[0]).value = arguments[1];"
                        "document.querySelector('#list-form button[type=submit]').click();",
                        field, value)
            self.assertIn(said, read(pixels=False)["formMessage"])
            BROWSER.run("document.getElementById(arguments[0]).value = arguments[1];",
                        field, "100" if field == "list-side" else "1")


class AccessTest(PageCase):
    def test_canvas_has_a_name_and_the_figures_as_its_description(self):
        shown = load("?generation=5", pixels=False)
        document = BROWSER.cdp("DOM.getDocument")["root"]["nodeId"]
        canvas = BROWSER.cdp("DOM.querySelector", {"nodeId": document,
                                                   "selector": "#picture"})["nodeId"]
        node = BROWSER.cdp("Accessibility.getPartialAXTree",
                           {"nodeId": canvas, "fetchRelatives": False})["nodes"][0]
        self.assertIn(node["role"]["value"], ("img", "image"))
        self.assertTrue(node["name"]["value"].strip(), "no accessible name")
        self.assertEqual(node["description"]["value"], shown["figures"])
        self.assertIn("Generation 5", shown["figures"])

    def test_live_view_is_not_announced_every_second(self):
        start = load("", pixels=False)
        live = BROWSER.run("return document.getElementById('announce').getAttribute('aria-live');")
        self.assertEqual(live, "polite")
        later = wait_for(lambda shown: shown["generation"] >= start["generation"] + 2,
                         "two ticks", seconds=6)
        self.assertEqual(later["announced"], start["announced"])
        self.assertNotEqual(later["figures"], start["figures"])

    def test_reduced_motion_starts_paused_and_says_how_to_play(self):
        BROWSER.cdp("Emulation.setEmulatedMedia",
                    {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            start = load("", pixels=False)
            self.assertEqual(start["state"], "paused")
            notice = BROWSER.run("return document.getElementById('notice').textContent;")
            self.assertIn("Space", notice)
            time.sleep(2.2)
            self.assertEqual(read(pixels=False)["generation"], start["generation"])
            press(" ")
            self.assertEqual(read(pixels=False)["state"], "live")
            fixed = load("?generation=2", pixels=False)
            self.assertEqual(fixed["state"], "fixed")
        finally:
            BROWSER.cdp("Emulation.setEmulatedMedia", {"features": []})


class ScreenTest(PageCase):
    def tearDown(self):
        BROWSER.cdp("Emulation.clearDeviceMetricsOverride")

    def test_every_square_pixel_is_whole_device_pixels_at_the_ratio_rounded(self):
        views = (("?generation=2", ("--generation", "2")),
                 ("?rects=%s&side=100" % LIST.replace(" ", ""),
                  ("--input", list_file(LIST), "--side", "100")))
        # 1.5 rounds up to 2: a ratio taken down would blur half the screens.
        for ratio, scale in ((2, 2), (1.5, 2)):
            BROWSER.cdp("Emulation.setDeviceMetricsOverride",
                        {"width": 1200, "height": 900, "deviceScaleFactor": ratio,
                         "mobile": False})
            for query, tool_args in views:
                with self.subTest(ratio=ratio, query=query):
                    shown = load(query)
                    self.assertShowsNative(shown, *tool_args, scale=scale)
                    box = BROWSER.run("return document.getElementById('picture')"
                                      ".getBoundingClientRect().width;")
                    self.assertEqual(box, native_view(*tool_args)["side"])

    def test_narrow_screen_scrolls_no_sideways(self):
        BROWSER.cdp("Emulation.setDeviceMetricsOverride",
                    {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True})
        for query in ("", "?generation=" + "9" * 3000, "?rects=4x4&side=4096"):
            with self.subTest(query=query[:40]):
                load(query, pixels=False)
                sizes = BROWSER.run(
                    "const box = document.getElementById('picture').getBoundingClientRect();"
                    " return [document.documentElement.scrollWidth, window.innerWidth,"
                    " box.width, box.height];")
                self.assertLessEqual(sizes[0], 360, "the page is %d pixels wide" % sizes[0])
                self.assertEqual(sizes[1], 360)
                self.assertLessEqual(sizes[2], 360)
                self.assertAlmostEqual(sizes[2], sizes[3], delta=0.5)


class IconTest(unittest.TestCase):
    def test_page_icon_is_the_programs(self):
        load("", pixels=False)
        href = BROWSER.run("return document.querySelector('link[rel=icon]').href;")
        with urllib.request.urlopen(href, timeout=10) as response:
            icon = response.read()
        with open(os.path.join(WORK, "favicon.ico"), "wb") as out:
            out.write(icon)
        # The same drawing as the exe's: its 16-pixel 32-bit image, pixel for pixel.
        made = os.path.join(WORK, "made.ico")
        subprocess.run([os.path.join(ARGS.source, "resources", "make-icon"), made],
                       check=True, timeout=60)
        with open(made, "rb") as source:
            self.assertEqual(icon, source.read())
        self.assertEqual(icon[:4], b"\0\0\1\0", "not an ICO")


class FormTest(PageCase):
    def test_list_form_packs_the_list_and_keeps_it(self):
        load("", pixels=False)
        typed = "# mine\n30x20\n\n10 x 10 x 3  # three\n10x10\n"
        BROWSER.run("document.getElementById('list-text').value = arguments[0];"
                    "document.getElementById('list-side').value = '80';"
                    "document.querySelector('#list-form button[type=submit]').click();", typed)
        shown = wait_for(lambda page: page["state"] == "fixed", "the list was not shown",
                         pixels=True)
        self.assertEqual((shown["address"], shown["hash"]), ("", "#rects=30x20,10x10x4&side=80"))
        self.assertShowsNative(shown, "--input", list_file("30x20,10x10x4"), "--side", "80")
        self.assertEqual(self.form(), [typed, "80"], "the form forgot what was packed")
        # The address alone shows the same list, in the form too.
        load(shown["hash"])
        self.assertEqual(self.form(), ["30x20\n10x10x4", "80"])
        self.assertShowsNative(read(), "--input", list_file("30x20,10x10x4"), "--side", "80")

    def form(self):
        return BROWSER.run("return [document.getElementById('list-text').value,"
                           " document.getElementById('list-side').value];")

    def test_bad_list_in_the_form_names_its_line_and_stays(self):
        load("?generation=3", pixels=False)
        BROWSER.run("document.getElementById('list-text').value = '4x4\\n\\n4y4\\n';"
                    "document.querySelector('#list-form button[type=submit]').click();")
        time.sleep(0.5)
        problem = BROWSER.run("return document.getElementById('form-message').textContent;")
        self.assertIn("line 3", problem)
        shown = read(pixels=False)
        self.assertEqual((shown["address"], shown["generation"]), ("?generation=3", 3))

    def submit_list(self, text, side):
        BROWSER.run("document.getElementById('list-text').value = arguments[0];"
                    "document.getElementById('list-side').value = arguments[1];"
                    "document.querySelector('#list-form button[type=submit]').click();",
                    text, str(side))

    def test_every_bad_line_is_listed_and_the_first_selected(self):
        lines = []
        for i in range(1, 61):
            lines.append("4y4" if i % 2 == 1 and i > 10 else "4x%d" % i)
        lines[2] = "0x4"
        text = "\n".join(lines) + "\n"
        load("?generation=3", pixels=False)
        self.submit_list(text, 64)
        shown = wait_for(lambda page: page["formMessage"] != "", "no message")
        items = BROWSER.run("return [...document.querySelectorAll('#form-message li')]"
                            ".map((item) => item.textContent);")
        bad = [3] + list(range(11, 61, 2))
        self.assertEqual(len(items), 21)
        self.assertEqual([int(item.split(":")[0][5:]) for item in items[:20]], bad[:20])
        self.assertTrue(items[0].startswith("line 3: "), items[0])
        self.assertEqual(items[20], "and %d more bad lines." % (len(bad) - 20))
        self.assertIn("The list was not packed", shown["formMessage"])
        selected = BROWSER.run("const box = document.getElementById('list-text');"
                               " return [document.activeElement === box,"
                               " box.value.slice(box.selectionStart, box.selectionEnd)];")
        self.assertEqual(selected, [True, "0x4"])
        self.assertEqual((shown["address"], shown["hash"], shown["generation"]),
                         ("?generation=3", "", 3))

    def test_a_refused_list_is_said_beside_its_form_with_what_to_change_and_stops_the_live_view(self):
        cases = [
            # the list, side, sheets, the first line of the message's list
            ("4x4\n4y4\n", "64", "1", "line 2: "),
            ("4097x1\n", "auto", "1",
             "the smallest side, 4097, is more than the 4096 the page shows; give a side of "
             "at most 4096, and sheets all to carry what does not fit onto more sheets"),
            ("4x4\n", "-3", "1", "side must be"),
        ]
        for text, side, sheets, said in cases:
            with self.subTest(text=text, side=side):
                start = load("", pixels=False)
                self.assertEqual(start["state"], "live")
                BROWSER.run("document.getElementById('list-sheets').value = arguments[0];",
                            sheets)
                self.submit_list(text, side)
                shown = wait_for(lambda page: page["formMessage"] != "", "no message")
                self.assertTrue(self.form_items()[0].startswith(said), self.form_items())
                self.assertEqual(shown["state"], "paused")
                # Inside the list form's box, wherever the forms are laid out.
                inside = BROWSER.run(
                    "const form = document.getElementById('list-form').getBoundingClientRect();"
                    "const said = document.getElementById('form-message')"
                    ".getBoundingClientRect();"
                    "return said.height > 0 && said.left >= form.left && said.right <= form.right"
                    " && said.top >= form.top && said.bottom <= form.bottom;")
                self.assertTrue(inside, "the message is not in the list form")
                time.sleep(1.2)
                self.assertEqual(read(pixels=False)["generation"], shown["generation"],
                                 "the live view went on")
        # What the message says to change packs the list.
        BROWSER.run("document.getElementById('list-sheets').value = 'all';")
        self.submit_list("4097x1\n", "4096")
        shown = wait_for(lambda page: page["state"] == "fixed", "the list was not packed")
        self.assertEqual(shown["formMessage"], "")

    def form_items(self):
        return BROWSER.run("return [...document.querySelectorAll('#form-message li')]"
                           ".map((item) => item.textContent);")

    def test_names_and_every_way_of_writing_a_size(self):
        cases = [
            # the text, whether its items fit the address (no comma in a name)
            ("\ufeff64X32 a.png\n20\u00d720x3 two words # comment\n9x9 x3\n", True),
            ("30x20 left,right.png\n10x10x4\n", False),
        ]
        for text, in_address in cases:
            with self.subTest(text=text):
                load("", pixels=False)
                self.submit_list(text, 100)
                shown = wait_for(lambda page: page["state"] == "fixed", "the list was not shown",
                                 pixels=True)
                self.assertEqual(shown["hash"].startswith("#rects="), in_address, shown["hash"])
                self.assertEqual(shown["hash"].startswith("#list="), not in_address)
                tool = ("--input", text_file(text), "--side", "100")
                self.assertShowsNative(shown, *tool)
                again = load(shown["hash"])
                self.assertEqual((again["state"], again["message"]), ("fixed", ""))
                self.assertShowsNative(again, *tool)

    def test_bad_list_in_the_address_shows_its_message_and_the_square_empty(self):
        cases = [
            # address, side of the empty square, what the message says
            ("?rects=4x4,4y4", 512, "rects: item 2"),
            ("?rects=4x4,4x4,0x4&generation=3&side=64", 64, "rects: item 3"),
            ("#rects=4x4,4y4&side=100", 100, "rects: item 2"),
            ("#list=0123456789abcdef&side=40", 40, "keeps no list"),
            # A problem of the whole list, from no item.
            ("#rects=4097x1&side=auto", 512,
             "rects: the smallest side, 4097, is more than the 4096 the page shows; give"),
        ]
        for query, side, said in cases:
            with self.subTest(query=query):
                shown = load(query)
                self.assertEqual(shown["state"], "refused")
                self.assertIn(said, shown["message"])
                self.assertShowsNative(shown, "--input", list_file(""), "--side", str(side))
                time.sleep(1.2)
                self.assertEqual(read()["rgb"], shown["rgb"], "the square changed")

    def test_list_kept_in_storage_is_shown_by_its_key(self):
        load("", pixels=False)
        BROWSER.run("localStorage.setItem('morvane.list.00000000cafe0001', arguments[0]);",
                    "30x20\n10x10x4")
        shown = load("#list=00000000cafe0001&side=80")
        self.assertEqual((shown["state"], shown["message"]), ("fixed", ""))
        self.assertShowsNative(shown, "--input", list_file("30x20,10x10x4"), "--side", "80")

    def test_seed_form_updates_the_address(self):
        load("", pixels=False)
        BROWSER.run("document.getElementById('seed-value').value = '12';"
                    "document.getElementById('seed-generation').value = '6';"
                    "document.querySelector('#seed-form button[type=submit]').click();")
        shown = wait_for(lambda page: page["state"] == "fixed", "the seed's generation",
                         pixels=True)
        self.assertEqual(shown["address"], "?seed=12&generation=6")
        self.assertShowsNative(shown, "--seed", "12", "--generation", "6")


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


class BadValueTest(PageCase):
    def test_each_bad_value_is_named_with_its_problem(self):
        long_value = "7" * 3000
        cases = [
            # query, state, what the message says
            ("?generation=+5", "live", "not \u201c+5\u201d"),
            ("?generation=%2B5", "live", "not \u201c+5\u201d"),
            ("?generation=%E0", "live", "not \u201c%E0\u201d"),
            ("?generation=" + long_value, "live", "\u201c" + "7" * 40 + "\u2026\u201d "
             "(3,000 characters)"),
            ("?seed=%d" % (MAX_SEED + 1), "live", "seed must be a whole number from 0 to"),
            ("?seed=-1&generation=4", "fixed", "seed must be"),
            ("?rects=4x4&side=4097", "fixed", "side must be a whole number from 1 to 4096"),
            ("?generation=1&step=866", "fixed", "step must be a whole number from 0 to 865"),
            ("?rects=4x4x3&step=4", "fixed", "from 0 to 3"),
            ("?leaves=yes&generation=2", "fixed", "leaves must be 1 or 0"),
        ]
        for query, state, said in cases:
            with self.subTest(query=query[:60]):
                shown = load(query, pixels=False)
                self.assertEqual(shown["state"], state)
                self.assertIn(said, shown["message"])
                self.assertLess(len(shown["message"]), 300)
                overflow = BROWSER.run("const m = document.getElementById('message');"
                                       " return m.scrollWidth - m.clientWidth;")
                self.assertLessEqual(overflow, 0, "the message runs past its box")


class FailureTest(unittest.TestCase):
    def test_page_opened_as_a_file_says_to_serve_it(self):
        open_page("file://" + os.path.abspath(os.path.join(ARGS.site, "index.html")))
        shown = read(pixels=False)
        self.assertEqual(shown["state"], "stopped")
        self.assertIn("serve it", shown["message"])


def start_browser(chromedriver, chromium, work):
    """A Browser closed with the resources."""
    browser = Browser(chromedriver, chromium, work)
    RESOURCES.callback(browser.close)
    return browser


def start_everything():
    global PAGE, BROWSER, WORK
    os.makedirs(ARGS.work, exist_ok=True)
    # A folder of this run's own: runs side by side write no file of each other's.
    WORK = tempfile.mkdtemp(prefix="run-", dir=ARGS.work)
    for name, path in (("layout tool", ARGS.layout_tool), ("chromium", ARGS.chromium),
                       ("chromedriver", ARGS.chromedriver), ("convert", ARGS.convert)):
        if not path or not os.access(path, os.X_OK):
            raise RuntimeError("no %s at '%s'" % (name, path))
    if not os.path.isfile(os.path.join(ARGS.site, "morvane.wasm")):
        raise RuntimeError("no built site in '%s'" % ARGS.site)
    PAGE = serve(ARGS.site, log=RESOURCES.enter_context(
        open(os.path.join(WORK, "server.log"), "w")))
    BROWSER = start_browser(ARGS.chromedriver, ARGS.chromium, WORK)


def setUpModule():
    unittest.addModuleCleanup(RESOURCES.close)
    start_everything()


def run_tests(rest, work):
    """Runs the calling script's tests with unittest's arguments `rest`, the
    resources closed also on SIGTERM and SIGINT, and exits with their
    outcome; the run's folder, work(), is kept only when a test failed."""
    def stop(signum, frame):
        RESOURCES.close()
        os._exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2,
                            exit=False)
    if work() is not None:
        if program.result.wasSuccessful():
            shutil.rmtree(work(), ignore_errors=True)
        else:
            print("what the failed run left is in %s" % work(), file=sys.stderr)
    sys.exit(0 if program.result.wasSuccessful() else 1)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--layout-tool", required=True)
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    parser.add_argument("--convert")
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                        help="the source tree, whose resources/make-icon draws the icon")
    ARGS, rest = parser.parse_known_args()
    # A path not given (or not found by CMake) is looked for on PATH.
    for option, program in (("chromium", "chromium"), ("chromedriver", "chromedriver"),
                            ("convert", "convert")):
        given = getattr(ARGS, option)
        if not given or given.endswith("-NOTFOUND"):
            setattr(ARGS, option, shutil.which(program))

    run_tests(rest, lambda: WORK)


if __name__ == "__main__":
    main()
