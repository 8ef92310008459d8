#!/usr/bin/python3
"""morvane-layout's atlases loaded by real game engines' own loaders.

Makes source images, packs them with the native tool into atlases of one
sheet and of several, serves them with a static page (index.html,
engines.mjs) that imports PixiJS and Phaser from node_modules, and has
the browser load each atlas with the engine's loader and draw every
frame, compared there with its source (see engines.mjs). The engines are
the npm packages pinned in package-lock.json beside this file, installed
by install-modules. --browser chooses the browser: headless Chromium
through chromedriver, or Firefox ESR over WebDriver BiDi; the server and
the browser are started here and stopped whatever happens.
"""

import argparse
import contextlib
import functools
import http.server
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "testing"))
import firefox_bidi  # noqa: E402  (Firefox, which has no WebDriver server here)

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = None
RESOURCES = contextlib.ExitStack()
SITE = None  # the served folder
PAGE = None  # its address
BROWSER = None  # one of BROWSERS
SCRIPT_TIMEOUT = int(os.environ.get("ENGINE_SCRIPT_TIMEOUT", "120"))


def png(path, width, height, pixel):
    """An RGBA PNG whose pixel (x, y) is pixel(x, y), a 4-tuple."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" +
                   chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# Names a user's files may have, sizes from a pixel to a strip, and pixels
# opaque, fully transparent and in between, with colour that differs at
# every pixel, so that a frame one pixel off or cut short shows.
SOURCES = [
    ("tiny.png", 1, 1),
    ("say \"hi\".png", 7, 5),
    ("caf\u00e9 & <co>.png", 12, 9),
    ("strip.png", 31, 2),
    ("tall.png", 3, 24),
    ("square.png", 16, 16),
    ("half see-through.png", 10, 10),
    ("a+b#c?d%e.png", 5, 6),
]


def source_pixel(index):
    def pixel(x, y):
        # Every other source has a transparent top row and left column,
        # which --trim cuts.
        if index % 2 and (x == 0 or y == 0):
            return (9, 9, 9, 0)
        alpha = (255, 0, 128, 255, 1, 254, 255)[(x + 2 * y + index) % 7]
        return ((x * 37 + index * 11) % 256, (y * 53 + index * 29) % 256,
                (x * y + index * 71) % 256, alpha)
    return pixel


def premultiplied(pixel):
    """`pixel` with its colours multiplied by its alpha, to the nearest."""
    def premultiplied_pixel(x, y):
        r, g, b, a = pixel(x, y)
        return tuple(round(c * a / 255) for c in (r, g, b)) + (a,)
    return premultiplied_pixel


def url(relative):
    return PAGE + urllib.parse.quote(relative)


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # Each run's files are new; nothing may come from a cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve(folder):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    RESOURCES.callback(server.server_close)
    RESOURCES.callback(server.shutdown)
    return "http://127.0.0.1:%d/" % server.server_address[1]


# Waits for the page's module, then checks the atlas of JOB (see engines.mjs);
# a promise of the result, or of {error} when the page failed.
CHECK_ATLAS = """new Promise((resolve) => {
  const wait = () => window.checkAtlas
    ? window.checkAtlas(JOB).then(resolve, (e) => resolve({error: `${e}\n${e && e.stack}`}))
    : setTimeout(wait, 20);
  wait();
})"""


class Chromium:
    """Headless Chromium through chromedriver, with Debian's Selenium."""

    def __init__(self, work):
        profile = tempfile.mkdtemp(prefix="chromium-", dir=work)
        RESOURCES.callback(shutil.rmtree, profile, ignore_errors=True)
        options = webdriver.ChromeOptions()
        options.binary_location = ARGS.chromium
        # WebGL without a GPU: SwiftShader, which PixiJS's WebGL renderer needs.
        for argument in ("--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                         "--disable-quic", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--user-data-dir=" + profile):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        service = Service(executable_path=ARGS.chromedriver,
                          log_path=os.path.join(work, "chromedriver.log"))
        self.driver = webdriver.Chrome(service=service, options=options)
        RESOURCES.callback(self.driver.quit)
        self.driver.set_script_timeout(SCRIPT_TIMEOUT)

    def check_atlas(self, page, job):
        self.driver.get(page)
        return self.driver.execute_async_script(
            "const JOB = arguments[0]; (%s).then(arguments[arguments.length - 1]);"
            % CHECK_ATLAS, job)


class Firefox:
    """Firefox ESR over WebDriver BiDi (testing/firefox_bidi.py), windowed on
    a private Xvfb display: headless, it has no WebGL for PixiJS."""

    def __init__(self, work):
        if not ARGS.xvfb:
            raise RuntimeError("--xvfb is needed: headless Firefox has no WebGL")
        self.browser = firefox_bidi.Firefox(ARGS.firefox, work, RESOURCES, xvfb=ARGS.xvfb)

    def check_atlas(self, page, job):
        self.browser.open(page)
        return json.loads(self.browser.run(
            "(() => { const JOB = %s; return (%s).then(JSON.stringify); })()"
            % (json.dumps(job), CHECK_ATLAS), await_promise=True, timeout=SCRIPT_TIMEOUT))


BROWSERS = {"chromium": Chromium, "firefox": Firefox}


def run_tool(*args, stdout=None):
    result = subprocess.run([ARGS.layout_tool, *args], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise AssertionError("morvane-layout %s: exit %d: %s" %
                             (" ".join(args), result.returncode, result.stderr.decode()))
    if stdout is not None:
        with open(stdout, "wb") as file:
            file.write(result.stdout)
    return result


class EngineCase(unittest.TestCase):
    def check(self, job, expected_frames):
        with self.subTest(data=job["data"]):
            self.check_job(job, expected_frames)

    def check_job(self, job, expected_frames):
        """Loads the atlas as `job` says (see engines.mjs), then asserts that
        every source image was drawn right and that the loader took exactly
        those frames."""
        job = dict(job, frames={name: url("images/" + name) for name, _, _ in SOURCES},
                   width=64, height=64)
        result = BROWSER.check_atlas(PAGE + "index.html", job)
        self.assertNotIn("error", result, result.get("error"))
        self.assertEqual(result["problems"], [])
        self.assertEqual(sorted(result["loaded"]), sorted(expected_frames))


def one_sheet(name, *extra):
    """The atlas of every source on one sheet, its data the tool's --json."""
    folder = os.path.join(SITE, name)
    os.makedirs(folder)
    run_tool("--images", os.path.join(SITE, "images"), *extra,
             "--atlas", os.path.join(folder, "atlas.png"), "--json",
             stdout=os.path.join(folder, "atlas.json"))
    return name + "/"


def several_sheets(name):
    """The sources on sheets of 32 x 32, and today's --json of them (an
    array of one hash a sheet) split into one file a sheet."""
    folder = os.path.join(SITE, name)
    os.makedirs(folder)
    result = run_tool("--images", os.path.join(SITE, "images"), "--side", "32", "--sheets",
                      "all", "--atlas", os.path.join(folder, "atlas.png"), "--json")
    sheets = json.loads(result.stdout)
    assert isinstance(sheets, list) and len(sheets) > 2, "expected several sheets"
    data = []
    for index, sheet in enumerate(sheets, 1):
        file = "atlas.json" if index == 1 else "atlas-%d.json" % index
        with open(os.path.join(folder, file), "w") as out:
            json.dump(sheet, out)
        data.append(name + "/" + file)
    return data


def data_atlas(name, data_format, several, *extra, sizes=None):
    """The atlas of every source, on one sheet or on sheets of 32 x 32 (or
    of `sizes`, the options that make them), and its --data in
    `data_format`: the data files and the sheets, each list in sheet order,
    as addresses."""
    folder = os.path.join(SITE, name)
    os.makedirs(folder)
    extension = ".xml" if data_format == "starling" else ".json"
    least = 3 if sizes is None else 2
    if sizes is None:
        sizes = ["--side", "32", "--sheets", "all"] if several else []
    run_tool("--images", os.path.join(SITE, "images"), *sizes, *extra,
             "--atlas", os.path.join(folder, "atlas.png"),
             "--data", os.path.join(folder, "atlas" + extension), "--format", data_format)

    def in_order(extension):
        files = []
        while os.path.exists(os.path.join(folder, sheet_name(len(files) + 1, extension))):
            files.append(url(name + "/" + sheet_name(len(files) + 1, extension)))
        return files

    sheets = in_order(".png")
    assert (len(sheets) >= least) == several, \
        "expected %s" % ("several sheets" if several else "one")
    return in_order(extension), sheets


def turned_frames(data):
    """The names of the frames that the JSON data files (addresses) say are
    rotated."""
    names = []
    for address in data:
        with open(os.path.join(SITE, urllib.parse.unquote(address[len(PAGE):]))) as file:
            description = json.load(file)
        for texture in description.get("textures", [description]):
            frames = texture["frames"]
            for name, frame in (frames.items() if isinstance(frames, dict) else
                                ((f["filename"], f) for f in frames)):
                if frame["rotated"]:
                    names.append(name)
    return names


def sheet_name(sheet, extension):
    return "atlas" + extension if sheet == 1 else "atlas-%d%s" % (sheet, extension)


NAMES = [name for name, _, _ in SOURCES]


class PixiTest(EngineCase):
    """PixiJS's Assets.load (its spritesheet parser), WebGL renderer."""

    def test_json_of_one_sheet(self):
        folder = one_sheet("pixi-json")
        self.check({"engine": "pixi", "data": [url(folder + "atlas.json")]}, NAMES)

    def test_json_of_several_sheets_one_file_each(self):
        data = several_sheets("pixi-json-sheets")
        self.check({"engine": "pixi", "data": [url(d) for d in data]}, NAMES)

    def test_hash_of_several_sheets(self):
        data, _ = data_atlas("pixi-hash", "hash", several=True)
        self.check({"engine": "pixi", "data": data}, NAMES)

    def test_multipack_loads_every_sheet_from_the_first(self):
        data, _ = data_atlas("pixi-multipack", "multipack", several=True)
        self.check({"engine": "pixi", "data": data[:1]}, NAMES)


class TrimmedTest(EngineCase):
    """A trimmed atlas in every JSON form, each frame drawn at its source's
    size. Not starling: Phaser 3.90's atlasXML parser passes the trimmed and
    the source's sizes to setTrim the other way round from its JSON parsers,
    and draws such a frame at its trimmed size."""

    def test_every_format(self):
        jobs = {
            "hash": lambda data, sheets: {"engine": "pixi", "data": data},
            "multipack": lambda data, sheets: {"engine": "pixi", "data": data[:1]},
            "array": lambda data, sheets: {"engine": "phaser", "loader": "atlas", "data": data,
                                           "images": sheets},
        }
        for data_format, job in jobs.items():
            for several in (False, True):
                data, sheets = data_atlas("trimmed-%s-%d" % (data_format, several), data_format,
                                          several, "--trim")
                self.check(job(data, sheets), NAMES)
        name = "trimmed-multiatlas"
        data, _ = data_atlas(name, "multiatlas", True, "--trim")
        self.check({"engine": "phaser", "loader": "multiatlas", "data": data,
                    "path": url(name) + "/"}, NAMES)


# Sheets on which some frames find a place only turned (the strip always),
# with and without trimming and extrusion: one sheet, then several.
TURNING = [
    (["--sheet", "26x60"], False, ["--rotate"]),
    (["--sheet", "19x77"], False, ["--rotate", "--trim", "--extrude", "1", "--padding", "1"]),
    (["--sheet", "26x40", "--sheets", "all"], True, ["--rotate"]),
    (["--sheet", "24x36", "--sheets", "all"], True,
     ["--rotate", "--trim", "--extrude", "1", "--padding", "1"]),
]


class RotatedTest(EngineCase):
    """Frames turned 90 degrees clockwise in the sheet, `rotated` true and
    `frame` their upright size: PixiJS's spritesheet parser draws them, in
    the hash (also --json) and the multipack. Phaser 3.90.0 does not (its
    Canvas renderer leaves `rotated` unread), nor reads the XML's: --rotate
    goes with hash and multipack only."""

    def test_hash_and_multipack(self):
        for index, (sizes, several, extra) in enumerate(TURNING):
            for data_format in ("hash", "multipack"):
                data, _ = data_atlas("rotated-%s-%d" % (data_format, index), data_format,
                                     several, *extra, sizes=sizes)
                self.assertTrue(turned_frames(data), "no frame turned")
                self.check({"engine": "pixi",
                            "data": data[:1] if data_format == "multipack" else data}, NAMES)

    def test_json_of_one_sheet(self):
        folder = one_sheet("rotated-json", *TURNING[1][0], *TURNING[1][2])
        self.assertTrue(turned_frames([url(folder + "atlas.json")]), "no frame turned")
        self.check({"engine": "pixi", "data": [url(folder + "atlas.json")]}, NAMES)


class ExtrudedTest(EngineCase):
    """Frames inset in their repeated edge pixels, with padding and without
    an edge, in every format and by both engines, trimmed in the JSON
    forms (see TrimmedTest for starling)."""

    def test_every_format(self):
        extruded = ["--extrude", "2", "--padding", "1", "--edge", "0"]
        for several in (False, True):
            sizes = ["--side", "40", "--sheets", "all"] if several else ["--side", "64"]
            for trim in ([], ["--trim"]):
                name = "extruded-%d-%d" % (several, len(trim))
                made = {f: data_atlas("%s-%s" % (name, f), f, several, *extruded, *trim,
                                      sizes=sizes)
                        for f in ("hash", "multipack", "array", "multiatlas")}
                self.check({"engine": "pixi", "data": made["hash"][0]}, NAMES)
                self.check({"engine": "pixi", "data": made["multipack"][0][:1]}, NAMES)
                self.check({"engine": "phaser", "loader": "atlas", "data": made["hash"][0],
                            "images": made["hash"][1]}, NAMES)
                self.check({"engine": "phaser", "loader": "atlas", "data": made["array"][0],
                            "images": made["array"][1]}, NAMES)
                self.check({"engine": "phaser", "loader": "multiatlas",
                            "data": made["multiatlas"][0],
                            "path": url(name + "-multiatlas") + "/"}, NAMES)
            data, sheets = data_atlas("extruded-starling-%d" % several, "starling", several,
                                      *extruded, sizes=sizes)
            self.check({"engine": "phaser", "loader": "atlasXML", "data": data,
                        "images": sheets}, NAMES)


class ApartTest(EngineCase):
    """Data files in one folder and the sheets in another (--data out/...
    --atlas img/...): each file names its sheet's image by its path from
    the data's folder, which the loaders that read it follow: PixiJS's
    meta.image, Phaser's multiatlas textures[].image from its path."""

    def test_loaders_find_the_sheets_from_the_data(self):
        for data_format in ("hash", "multipack", "multiatlas"):
            name = "apart-" + data_format
            folder = os.path.join(SITE, name)
            os.makedirs(os.path.join(folder, "out"))
            os.makedirs(os.path.join(folder, "img"))
            run_tool("--images", os.path.join(SITE, "images"), "--side", "32", "--sheets", "all",
                     "--atlas", os.path.join(folder, "img", "atlas.png"),
                     "--data", os.path.join(folder, "out", "atlas.json"), "--format", data_format)
            data = sorted(f for f in os.listdir(os.path.join(folder, "out")))
            self.assertEqual(len(data), 1 if data_format == "multiatlas" else 3)
            first = url(name + "/out/atlas.json")
            if data_format == "multiatlas":
                self.check({"engine": "phaser", "loader": "multiatlas", "data": [first],
                            "path": url(name + "/out") + "/"}, NAMES)
            elif data_format == "multipack":
                self.check({"engine": "pixi", "data": [first]}, NAMES)
            else:
                self.check({"engine": "pixi", "data": [url(name + "/out/" + f) for f in data]},
                           NAMES)


class PremultipliedTest(EngineCase):
    """--premultiply's pixels, told to PixiJS's loader as the texture's
    alpha mode "premultiplied-alpha", alone and with trimming, turning and
    extrusion, each frame drawn beside its source premultiplied here
    (rounded to the nearest) and loaded so too; Phaser 3.90.0 has no such
    setting for an atlas."""

    def test_hash_and_multipack(self):
        jobs = [(["--side", "64"], False, []), (["--side", "32", "--sheets", "all"], True, [])]
        for index, (sizes, several, extra) in enumerate(jobs + TURNING):
            for data_format in ("hash", "multipack"):
                data, _ = data_atlas("premultiplied-%s-%d" % (data_format, index), data_format,
                                     several, "--premultiply", *extra, sizes=sizes)
                self.check({"engine": "pixi", "premultiplied": True,
                            "references": {name: url("premultiplied/" + name) for name in NAMES},
                            "data": data[:1] if data_format == "multipack" else data}, NAMES)


class PhaserTest(EngineCase):
    """Phaser's loaders, Canvas renderer."""

    def test_json_of_one_sheet(self):
        folder = one_sheet("phaser-json")
        self.check({"engine": "phaser", "loader": "atlas", "data": [url(folder + "atlas.json")],
                    "images": [url(folder + "atlas.png")]}, NAMES)

    def test_array(self):
        for several in (False, True):
            data, sheets = data_atlas("phaser-array-%d" % several, "array", several)
            self.check({"engine": "phaser", "loader": "atlas", "data": data, "images": sheets},
                       NAMES)

    def test_multiatlas_loads_every_sheet_in_one_call(self):
        for several in (False, True):
            name = "phaser-multiatlas-%d" % several
            data, _ = data_atlas(name, "multiatlas", several)
            self.check({"engine": "phaser", "loader": "multiatlas", "data": data,
                        "path": url(name) + "/"}, NAMES)

    def test_starling(self):
        for several in (False, True):
            data, sheets = data_atlas("phaser-starling-%d" % several, "starling", several)
            self.check({"engine": "phaser", "loader": "atlasXML", "data": data,
                        "images": sheets}, NAMES)


def setUpModule():
    global SITE, PAGE, BROWSER
    os.makedirs(ARGS.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="engines-", dir=ARGS.work)
    RESOURCES.callback(shutil.rmtree, work, ignore_errors=True)
    SITE = os.path.join(work, "site")
    os.makedirs(os.path.join(SITE, "images"))
    for page_file in ("index.html", "engines.mjs"):
        shutil.copy(os.path.join(HERE, page_file), SITE)
    os.symlink(os.path.abspath(os.path.join(ARGS.modules, "node_modules")),
               os.path.join(SITE, "node_modules"))
    os.makedirs(os.path.join(SITE, "premultiplied"))
    for index, (name, width, height) in enumerate(SOURCES):
        png(os.path.join(SITE, "images", name), width, height, source_pixel(index))
        png(os.path.join(SITE, "premultiplied", name), width, height,
            premultiplied(source_pixel(index)))
    PAGE = serve(SITE)
    BROWSER = BROWSERS[ARGS.browser](work)


def tearDownModule():
    RESOURCES.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layout-tool", required=True)
    parser.add_argument("--browser", choices=sorted(BROWSERS), required=True)
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    parser.add_argument("--firefox")
    parser.add_argument("--xvfb", help="the X server Firefox is shown on")
    parser.add_argument("--modules", required=True, help="the folder install-modules filled")
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()

    # The browser and its X server run in sessions of their own: a test
    # stopped by ctest's timeout must stop them too.
    def stop(signum, frame):
        RESOURCES.close()
        os._exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
