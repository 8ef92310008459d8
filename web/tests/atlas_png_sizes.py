#!/usr/bin/python3
"""Measures the page's atlas PNG files against the tool's for the same images.

Gives the page, in headless Chromium, real images nobody here made: one PNG
of each name under --icons (the largest of that name up to --largest pixels
a side, as the page names a chosen file by its name alone, and shows sheets
of up to 4096), chosen in the list form's file field. Each
job is packed by the page and by `morvane-layout --images ... --atlas`; every
sheet's atlas is downloaded from the page twice, compressed by the browser's
deflate (CompressionStream) and by the module's own (stb_image_write, as a
browser without CompressionStream gets it), and each file is decoded with
`convert` and compared with the tool's, pixel for pixel. Prints the bytes of
each job's sheets, added up, the ratios to the tool's, and how many of the
browser's files are the tool's byte for byte.

    atlas_png_sizes.py --site build/web/web/site \\
      --layout-tool build/native/tools/morvane-layout --work /tmp/atlas-sizes
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (the server, the WebDriver client, the downloads)

# A job: what it is called, the side and sheets of the page's list form and
# the tool's options for them.
JOBS = [
    ("sheets of 512", "512", "all", ["--side", "512", "--sheets", "all"]),
    ("one sheet, the smallest square", "auto", "1", ["--side", "auto"]),
]


def icons(folder, most):
    """The largest PNG of each name under `folder` of at most `most` pixels a
    side, in the order of their paths."""
    largest = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if not name.endswith(".png") or os.path.islink(path):
                continue
            try:
                width, height = browser_test.png_size(path)
            except ValueError:
                continue
            if max(width, height) > most:
                continue
            if name not in largest or width * height > largest[name][0]:
                largest[name] = (width * height, path)
    return sorted(path for _, path in largest.values())


def pixels(convert, path):
    return subprocess.run([convert, path, "-depth", "8", "rgba:-"], check=True,
                          stdout=subprocess.PIPE, timeout=120).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--layout-tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--icons", default="/usr/share/icons")
    parser.add_argument("--largest", type=int, default=256)
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver"))
    parser.add_argument("--convert", default=shutil.which("convert"))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    paths = icons(args.icons, args.largest)
    listed = os.path.join(args.work, "images.txt")
    with open(listed, "w") as out:
        out.write("".join(path + "\n" for path in paths))
    print("%d images, one of each name, under %s" % (len(paths), args.icons), file=sys.stderr)

    rows = []
    with browser_test.RESOURCES:
        browser_test.BROWSER = browser_test.start_browser(args.chromedriver, args.chromium,
                                                          args.work)
        browser = browser_test.BROWSER
        page = browser_test.serve(os.path.abspath(args.site)) + "index.html"
        for name, side, sheets, tool_options in JOBS:
            folder = os.path.join(args.work, "tool-" + side)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            atlas = os.path.join(folder, "atlas.png")
            tool = subprocess.run([args.layout_tool, "--images-from", listed] + tool_options
                                  + ["--atlas", atlas], stderr=subprocess.PIPE, text=True,
                                  timeout=300)
            if tool.returncode != 0:
                sys.exit("%s: the tool failed: %s" % (name, tool.stderr))
            browser.open("about:blank")
            browser.open(page)
            browser.run("document.getElementById('list-side').value = arguments[0];"
                        "document.getElementById('list-sheets').value = arguments[1];",
                        side, sheets)
            browser.driver.find_element("id", "list-images").send_keys("\n".join(paths))
            deadline = time.monotonic() + 300
            while browser.run("return document.getElementById('picture').dataset.state;") \
                    != "fixed":
                if time.monotonic() > deadline:
                    sys.exit("%s: the page packed nothing in 300 s: %s" % (name, browser.run(
                        "return document.getElementById('form-message').textContent;")))
                time.sleep(0.2)
            count = browser.run("return document.getElementById('sheet-shown').max;")
            count = int(count) if count else 1
            tool_bytes = page_bytes = module_bytes = same_files = 0
            for sheet in range(1, count + 1):
                tool_sheet = atlas if sheet == 1 else "%s-%d.png" % (atlas[:-4], sheet)
                browser.run("const shown = document.getElementById('sheet-shown');"
                            "shown.value = arguments[0];"
                            "shown.dispatchEvent(new Event('change'));", str(sheet))
                expected = pixels(args.convert, tool_sheet)
                tool_bytes += os.path.getsize(tool_sheet)
                for compressor in ("browser", "module"):
                    if compressor == "module":
                        browser.run("window.__lent = window.CompressionStream;"
                                    "delete window.CompressionStream;")
                    _, data = browser_test.download("download-atlas")
                    if compressor == "module":
                        browser.run("window.CompressionStream = window.__lent;")
                    saved = os.path.join(args.work, "page-%s.png" % compressor)
                    with open(saved, "wb") as out:
                        out.write(data)
                    if pixels(args.convert, saved) != expected:
                        sys.exit("%s: sheet %d of the page (%s's deflate) differs from the "
                                 "tool's" % (name, sheet, compressor))
                    if compressor == "browser":
                        page_bytes += len(data)
                        with open(tool_sheet, "rb") as f:
                            same_files += f.read() == data
                    else:
                        module_bytes += len(data)
            side_shown = browser.run("return document.getElementById('picture').width;")
            rows.append((name, count, side_shown, tool_bytes, page_bytes, same_files,
                         module_bytes))
            print("%s: %d sheets done" % (name, count), file=sys.stderr)

    print("%-32s %6s %6s %11s %11s %6s %6s %11s %6s" % (
        "job", "sheets", "side", "tool/B", "browser/B", "ratio", "same", "module/B", "ratio"))
    for name, count, side, tool, browser_size, same, module in rows:
        print("%-32s %6d %6d %11d %11d %6.3f %6d %11d %6.3f" % (
            name, count, side, tool, browser_size, browser_size / tool, same, module,
            module / tool))
    print("same: the sheets whose file from the browser's deflate is the tool's, byte for byte")


if __name__ == "__main__":
    main()
