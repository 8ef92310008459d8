#!/usr/bin/python3
"""Times a long list from the address to the packed view in headless
Chromium, against the native tool's time for the same list and side.

The list is 100,000 rectangles, hardly two alike in a row (the page test's
longest list), carried in the address's fragment as `#rects=...`. A page's
time runs from its navigation's start (performance.now()'s origin) to the
moment its canvas's data-state turns "fixed", seen by a MutationObserver
installed before any script of the page runs, and on to the end of the
first frame drawn after it, where the document's layout (a text box of
100,000 lines, say) and the canvas are paid for. The same wrapper times every
call into the module (each `_Morvane...` export, by name), so that the time
splits into the module's calls and the rest: the document's load, the
address's parse, the page's own code and the canvas. The tool's time is
`morvane-layout --input LIST --side S --png FILE` from its start to its
exit. Sites, sides and the tool are interleaved; each figure is the median
of --repetitions runs, beside the lowest and highest of them.

    list_bench.py --site build/web/web/site --site /tmp/old/site \\
      --layout-tool build/native/tools/morvane-layout --work /tmp/list-bench
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (the server and the WebDriver client)

WATCH = """
(function () {
  window.__morvaneCalls = {};
  new MutationObserver(function () {
    const canvas = document.getElementById("picture");
    if (window.__morvaneFixed === undefined && canvas && canvas.dataset.state === "fixed") {
      window.__morvaneFixed = performance.now();
      // A task queued in the next frame's callbacks runs once that frame,
      // the first to hold the view, is laid out and painted.
      requestAnimationFrame(function () {
        setTimeout(function () { window.__morvaneDrawn = performance.now(); }, 0);
      });
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-state"] });
  // Every export of the module timed, once the page has made it.
  let made = undefined;
  Object.defineProperty(window, "createMorvane", {
    configurable: true,
    get: function () { return made; },
    set: function (create) {
      made = function (options) {
        return create(options).then(function (module) {
          for (const name of Object.keys(module)) {
            const call = module[name];
            if (!name.startsWith("_Morvane") || typeof call !== "function") {
              continue;
            }
            module[name] = function () {
              const start = performance.now();
              try {
                return call.apply(this, arguments);
              } finally {
                const spent = performance.now() - start;
                window.__morvaneCalls[name] = (window.__morvaneCalls[name] || 0) + spent;
              }
            };
          }
          window.__morvaneReady = performance.now();
          return module;
        });
      };
    },
  });
})();
"""

READ = """
if (window.__morvaneDrawn === undefined) {
  return null;
}
return { fixed: window.__morvaneFixed, drawn: window.__morvaneDrawn,
         ready: window.__morvaneReady,
         calls: window.__morvaneCalls,
         message: document.getElementById("message").textContent };
"""


def long_list():
    """The page test's longest list: 100,000 items, hardly two alike in a row."""
    state = 12345
    items = []
    for _ in range(100000):
        state = (state * 1103515245 + 12345) % 2**31
        items.append("%dx%d" % (1 + state % 97, 1 + (state >> 8) % 89))
    return items


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", action="append", required=True,
                        help="a built site folder; give several to compare them")
    parser.add_argument("--layout-tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver"))
    parser.add_argument("--side", type=int, action="append",
                        help="a square's side (by default 4096 and 512)")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    sides = args.side or [4096, 512]
    os.makedirs(args.work, exist_ok=True)
    items = long_list()
    listed = os.path.join(args.work, "long-list.txt")
    with open(listed, "w") as out:
        out.write("\n".join(items) + "\n")
    picture = os.path.join(args.work, "long-list.png")

    with browser_test.RESOURCES:
        browser = browser_test.start_browser(args.chromedriver, args.chromium, args.work)
        browser.cdp("Page.enable")
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        pages = [browser_test.serve(os.path.abspath(site), isolated=True) + "index.html"
                 for site in args.site]
        fragment = "#rects=" + urllib.parse.quote(",".join(items), safe=",x")
        page_times = {(site, side): [] for site in args.site for side in sides}
        drawn_times = {(site, side): [] for site in args.site for side in sides}
        call_times = {(site, side): [] for site in args.site for side in sides}
        calls_by_name = {(site, side): {} for site in args.site for side in sides}
        tool_times = {side: [] for side in sides}
        for repetition in range(args.repetitions):
            for side in sides:
                start = time.monotonic()
                subprocess.run([args.layout_tool, "--input", listed, "--side", str(side),
                                "--png", picture], check=True, timeout=120)
                tool_times[side].append((time.monotonic() - start) * 1000)
                for site, page in zip(args.site, pages):
                    browser.open("about:blank")
                    browser.open(page + fragment + "&side=%d" % side)
                    deadline = time.monotonic() + 120
                    while True:
                        shown = browser.run(READ)
                        if shown is not None:
                            break
                        if time.monotonic() > deadline:
                            sys.exit("%s: the list was not shown at side %d" % (site, side))
                        time.sleep(0.02)
                    if shown["message"]:
                        sys.exit("%s: the page says %r" % (site, shown["message"]))
                    browser_test.check_isolated(browser, site)
                    spent = sum(shown["calls"].values())
                    page_times[site, side].append(shown["fixed"])
                    drawn_times[site, side].append(shown["drawn"])
                    call_times[site, side].append(spent)
                    for name, value in shown["calls"].items():
                        calls_by_name[site, side].setdefault(name, []).append(value)
                    print("repetition %d  side %4d  %-40s fixed %7.1f ms (module %.1f), "
                          "drawn %7.1f ms; tool %.1f ms"
                          % (repetition + 1, side, site, shown["fixed"], spent, shown["drawn"],
                             tool_times[side][-1]), file=sys.stderr)

    def spread(values):
        return "%.0f-%.0f" % (min(values), max(values))

    print("%-40s %5s %9s %11s %9s %9s %11s %9s %9s %6s" % (
        "site", "side", "fixed/ms", "runs", "module", "drawn/ms", "runs", "tool/ms", "runs",
        "ratio"))
    for side in sides:
        tool = statistics.median(tool_times[side])
        for site in args.site:
            drawn = statistics.median(drawn_times[site, side])
            print("%-40s %5d %9.1f %11s %9.1f %9.1f %11s %9.1f %9s %6.2f"
                  % (site, side, statistics.median(page_times[site, side]),
                     spread(page_times[site, side]), statistics.median(call_times[site, side]),
                     drawn, spread(drawn_times[site, side]), tool, spread(tool_times[side]),
                     drawn / tool))
    print("runs: the lowest and highest of the repetitions")
    print("\nthe module's calls taking 1 ms or more (medians, ms):")
    for side in sides:
        for site in args.site:
            slow = sorted(((statistics.median(values), name)
                           for name, values in calls_by_name[site, side].items()),
                          reverse=True)
            print("%-40s %5d  %s" % (site, side, ", ".join(
                "%s %.1f" % (name[len("_Morvane"):], value) for value, name in slow
                if value >= 1)))


if __name__ == "__main__":
    main()
