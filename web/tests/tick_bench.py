#!/usr/bin/python3
"""Times the live page's tick (the next generation and its paint) in headless
Chromium, for one or more built sites in the same browser, interleaved.

The page's own timer callback is taken as the page hands it to setInterval
(a wrapper installed before any script of the page runs) and timed with
performance.now() in two ways: as the timer calls it, once a second, for
--seconds per repetition (each tick timed alone; the pages are served
cross-origin isolated, so that the clock reads to microseconds rather than
a tenth of a millisecond), and called back to back in batches (a batch's
mean kept), where caches and the compiled code stay warm. Each figure
printed is the median over every tick or batch of every repetition, beside
the lowest and highest of the repetitions' own medians.

    tick_bench.py --site build/web/web/site --site /tmp/old/site --work /tmp/bench
"""

import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (the server and the WebDriver client)

CAPTURE_TIMER = """
(function () {
  const original = window.setInterval;
  window.__morvaneTimed = [];
  window.setInterval = function (callback, delay, ...rest) {
    window.__morvaneTick = callback;
    const timed = function () {
      const start = performance.now();
      callback.apply(this, arguments);
      window.__morvaneTimed.push(performance.now() - start);
    };
    return original.call(window, timed, delay, ...rest);
  };
})();
"""

TIME_BATCHES = """
const tick = window.__morvaneTick;
if (typeof tick !== "function") {
  return null;
}
const batches = arguments[0], size = arguments[1];
const means = [];
for (let b = 0; b < batches; ++b) {
  const start = performance.now();
  for (let i = 0; i < size; ++i) {
    tick();
  }
  means.push((performance.now() - start) / size);
}
return means;
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", action="append", required=True,
                        help="a built site folder; give several to compare them")
    parser.add_argument("--work", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--batches", type=int, default=20)
    parser.add_argument("--batch-size", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=15,
                        help="how long the timer's own ticks are timed per repetition")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    with browser_test.RESOURCES:
        browser = browser_test.start_browser(args.chromedriver, args.chromium, args.work)
        browser.cdp("Page.enable")
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": CAPTURE_TIMER})
        pages = [browser_test.serve(os.path.abspath(site), isolated=True) + "index.html"
                 for site in args.site]
        live = {site: [] for site in args.site}
        times = {site: [] for site in args.site}
        # Each repetition's medians, for the spread between runs.
        live_runs = {site: [] for site in args.site}
        batch_runs = {site: [] for site in args.site}
        for repetition in range(args.repetitions):
            for site, page in zip(args.site, pages):
                browser.open(page)
                deadline = time.monotonic() + 20
                while browser.run("return document.getElementById('picture')"
                                  ".dataset.state || '';") != "live":
                    if time.monotonic() > deadline:
                        sys.exit("%s: the page did not start its live view" % site)
                    time.sleep(0.05)
                browser_test.check_isolated(browser, site)
                time.sleep(args.seconds)
                ticks = browser.run("return window.__morvaneTimed;")
                if not ticks:
                    sys.exit("%s: no tick in %g s" % (site, args.seconds))
                live[site].extend(ticks)
                browser.run(TIME_BATCHES, 2, args.batch_size)  # warm up
                means = browser.run(TIME_BATCHES, args.batches, args.batch_size)
                if means is None:
                    sys.exit("%s: the page gave setInterval no callback" % site)
                times[site].extend(means)
                live_runs[site].append(statistics.median(ticks))
                batch_runs[site].append(statistics.median(means))
                print("repetition %d  %-40s timer %.3f ms (%d ticks), back to back %.3f ms"
                      % (repetition + 1, site, statistics.median(ticks), len(ticks),
                         statistics.median(means)), file=sys.stderr)

    first = args.site[0]
    print("%-40s %10s %6s %13s %10s %6s %13s %7s" % (
        "site", "timer/ms", "ratio", "runs", "batch/ms", "ratio", "runs", "ticks"))
    for site in args.site:
        print("%-40s %10.3f %6.2f %13s %10.3f %6.2f %13s %7d" % (
            site, statistics.median(live[site]),
            statistics.median(live[site]) / statistics.median(live[first]),
            "%.3f-%.3f" % (min(live_runs[site]), max(live_runs[site])),
            statistics.median(times[site]),
            statistics.median(times[site]) / statistics.median(times[first]),
            "%.3f-%.3f" % (min(batch_runs[site]), max(batch_runs[site])), len(live[site])))
    print("runs: the lowest and highest of the repetitions' medians")


if __name__ == "__main__":
    main()
