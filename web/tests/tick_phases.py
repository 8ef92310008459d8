#!/usr/bin/python3
"""Splits the live page's tick into its parts in headless Chromium: the next
generation, the picture (MorvanePaint), putImageData and the figures below
the canvas, each timed with performance.now() in a copy of the site whose
page records them, served cross-origin isolated so that the clock reads to
microseconds. The ticks are the timer's own, once a second, for --seconds.

    tick_phases.py --site build/web/web/site --work /tmp/phases
"""

import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (the server and the WebDriver client)

# Each piece of the page, and what it becomes in the timed copy.
MARKS = [
    ("function tick() {\n",
     "function tick() {\n  window.__phaseStart = performance.now();\n"),
    ("  const at = morvane._MorvanePaint(scale);\n",
     "  const generated = performance.now();\n"
     "  const at = morvane._MorvanePaint(scale);\n"
     "  const painted = performance.now();\n"),
    ("  context.putImageData(image, 0, 0);\n  showFigures();\n",
     "  context.putImageData(image, 0, 0);\n"
     "  const put = performance.now();\n"
     "  showFigures();\n"
     "  if (window.__phaseStart !== undefined) {\n"
     "    (window.__phases = window.__phases || []).push([\n"
     "      generated - window.__phaseStart, painted - generated, put - painted,\n"
     "      performance.now() - put]);\n"
     "    window.__phaseStart = undefined;\n"
     "  }\n"),
]
PHASES = ["generation", "picture", "putImageData", "figures"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="a built site folder")
    parser.add_argument("--work", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver"))
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()

    site = os.path.join(args.work, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(args.site, site)
    page = os.path.join(site, "page.mjs")
    with open(page, encoding="utf-8") as f:
        text = f.read()
    for original, timed in MARKS:
        if text.count(original) != 1:
            sys.exit("%s: the tick's code has changed; no single %r to time"
                     % (args.site, original.strip()))
        text = text.replace(original, timed)
    with open(page, "w", encoding="utf-8") as f:
        f.write(text)

    with browser_test.RESOURCES:
        browser = browser_test.start_browser(args.chromedriver, args.chromium, args.work)
        browser.open(browser_test.serve(site, isolated=True) + "index.html")
        time.sleep(args.seconds)
        browser_test.check_isolated(browser, args.site)
        rows = browser.run("return window.__phases || [];")
    # The first ticks run code that is still being compiled.
    rows = rows[2:]
    if not rows:
        sys.exit("%s: no tick timed in %g s" % (args.site, args.seconds))
    print("%-14s %8s %8s" % ("part", "mean/ms", "median"))
    for i, name in enumerate(PHASES):
        values = [row[i] for row in rows]
        print("%-14s %8.3f %8.3f" % (name, statistics.mean(values), statistics.median(values)))
    totals = [sum(row) for row in rows]
    print("%-14s %8.3f %8.3f   (%d ticks)" % ("tick", statistics.mean(totals),
                                               statistics.median(totals), len(rows)))


if __name__ == "__main__":
    main()
