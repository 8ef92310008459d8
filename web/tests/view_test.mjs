// The page's view logic under Node: what an address asks for, the messages,
// the list's transport and the unfolding's clock, with the module's rules.
import assert from "node:assert/strict";
import { test } from "node:test";

import * as calls from "../module.mjs";
import * as views from "../view.mjs";
import { builtModule } from "./built_module.mjs";

views.useRules(calls.rules(await builtModule()));

function asked(search, hash = "") {
  const problems = [];
  const address = views.addressParameters(search, hash);
  return { view: views.requestedView(address.given, problems), problems: problems,
           inFragment: address.inFragment };
}

test("an address's parts are decoded as written, the first of a name counting", () => {
  const cases = [
    ["?generation=%2B5", [["generation", "+5"]]],
    ["?generation=+5", [["generation", "+5"]]],
    ["?generation=%E0", [["generation", "%E0"]]],
    ["?a=1&a=2&&b", [["a", "1"], ["b", ""]]],
    ["?rects=5%20x%207,1x1", [["rects", "5 x 7,1x1"]]],
    ["", []],
  ];
  for (const [search, expected] of cases) {
    assert.deepEqual([...views.addressParameters(search, "").given], expected, search);
  }
});

test("a fragment holding parameters stands for the whole view", () => {
  const fragment = asked("?generation=3", "#rects=4x4,2x2&side=64");
  assert.equal(fragment.inFragment, true);
  assert.deepEqual([fragment.view.kind, fragment.view.list, fragment.view.side],
                   ["list", "4x4,2x2", 64]);
  const empty = asked("?generation=3", "#");
  assert.equal(empty.inFragment, false);
  assert.deepEqual([empty.view.kind, empty.view.generation], ["generation", 3]);
});

test("the view asked for, and a problem for every value not honoured", () => {
  const cases = [
    // search, kind, seed, generation, side, outlines, what the problems say
    ["", "live", 0, 1, 512, false, []],
    ["?seed=7&generation=3&leaves=1", "generation", 7, 3, 512, true, []],
    ["?seed=4294967295", "live", 4294967295, 1, 512, false, []],
    ["?seed=4294967296", "live", 0, 1, 512, false,
     ["seed must be a whole number from 0 to 4294967295, not \u201c4294967296\u201d; "
      + "showing seed 0."]],
    ["?generation=0", "live", 0, 1, 512, false,
     ["generation must be a whole number from 1 to 100000, not \u201c0\u201d; "
      + "showing the live view from generation 1."]],
    ["?generation=1e3", "live", 0, 1, 512, false, ["from 1 to 100000"]],
    ["?generation=2.5", "live", 0, 1, 512, false, ["from 1 to 100000"]],
    ["?rects=4x4&side=4097", "list", 0, 1, 512, false, ["side must be a whole number from 1"]],
    ["?side=100", "live", 0, 1, 512, false, []],
    ["?leaves=yes&generation=2", "generation", 0, 2, 512, false, ["leaves must be 1 or 0"]],
    ["?borders=2&leaves=0", "live", 0, 1, 512, false,
     ["borders must be 1 or 0, not \u201c2\u201d; showing no borders."]],
  ];
  for (const [search, kind, seed, generation, side, outlines, said] of cases) {
    const { view, problems } = asked(search);
    assert.deepEqual([view.kind, view.seed, view.generation, view.side, view.outlines],
                     [kind, seed, generation, side, outlines], search);
    assert.equal(problems.length, said.length, search + ": " + problems.join(" "));
    said.forEach((text, i) => assert.ok(problems[i].includes(text), problems[i]));
  }
});

test("borders and outlines are switched on by 1 alone", () => {
  const cases = [["?borders=1", true, false], ["?borders=1&leaves=1", true, true],
                 ["?borders=0&leaves=1", false, true], ["?borders=yes", false, false]];
  for (const [search, borders, outlines] of cases) {
    const { view } = asked(search);
    assert.deepEqual([view.borders, view.outlines], [borders, outlines], search);
  }
});

test("a list kept in storage comes by its key", () => {
  const { view } = asked("", "#list=0123abcd&side=300");
  assert.deepEqual([view.kind, view.list, view.listKey, view.side],
                   ["list", null, "0123abcd", 300]);
});

test("long values are quoted cut, with their length in characters", () => {
  assert.equal(views.quoted("4y4"), "\u201c4y4\u201d");
  assert.equal(views.quoted("7".repeat(40)), "\u201c" + "7".repeat(40) + "\u201d");
  assert.equal(views.quoted("7".repeat(3000)),
               "\u201c" + "7".repeat(40) + "\u2026\u201d (3,000 characters)");
  // Characters, not UTF-16 units.
  assert.equal(views.quoted("\u{1F600}".repeat(41)),
               "\u201c" + "\u{1F600}".repeat(40) + "\u2026\u201d (41 characters)");
});

test("whole numbers only, within their bounds, as the tool reads them", () => {
  const cases = [["0", 0, 0], ["10", 0, 10], ["4096", 1, 4096], ["4097", 1, null],
                 ["", 0, null], ["-1", 0, null], ["+1", 0, null], [" 1", 0, null],
                 ["01", 0, 1], ["12345678901", 0, null], ["-0", 0, 0], ["-0", 1, null],
                 ["000000000064", 1, 64], ["1e3", 0, null]];
  for (const [text, lowest, expected] of cases) {
    assert.equal(views.wholeNumber(text, lowest, 4096), expected, JSON.stringify(text));
  }
});

test("an address part escapes what it must and keeps commas", () => {
  const part = views.addressPart(new Map([["rects", "5 x 7,1x1"], ["side", "64"],
                                          ["name", "a&b=c#"]]));
  assert.equal(part, "rects=5%20x%207,1x1&side=64&name=a%26b%3Dc%23");
  assert.deepEqual([...views.parsedPart(part)],
                   [["rects", "5 x 7,1x1"], ["side", "64"], ["name", "a&b=c#"]]);
});

test("the same list has the same storage key, another list another", () => {
  const key = views.storageKey("64x64,1x1");
  assert.match(key, /^[0-9a-f]{16}$/);
  assert.equal(views.storageKey("64x64,1x1"), key);
  assert.notEqual(views.storageKey("64x64,1x2"), key);
  assert.notEqual(views.storageKey(""), key);
});

test("a list's message lists the first bad lines and counts the rest", () => {
  const problems = Array.from({ length: 25 }, (_, i) => ({ line: 2 * i + 1, problem: "bad" }));
  const lines = views.listProblemsText(problems, 30);
  assert.equal(lines.length, views.kListedProblems + 1);
  assert.equal(lines[0], "line 1: bad");
  assert.equal(lines[19], "line 39: bad");
  assert.equal(lines[20], "and 10 more bad lines.");
  assert.deepEqual(views.listProblemsText(problems.slice(0, 2), 3),
                   ["line 1: bad", "line 3: bad", "and 1 more bad line."]);
  assert.deepEqual(views.listProblemsText(problems.slice(0, 1), 1), ["line 1: bad"]);
  // Files not read are counted as files, not lines.
  const unread = Array.from({ length: 22 }, (_, i) => ({ line: 0, problem: i + ".png: empty" }));
  assert.equal(views.listProblemsText(unread, 22, ["file", "files"])[20], "and 2 more files.");
  assert.equal(views.listProblemsText(unread.slice(0, 21), 21, ["file", "files"])[20], "and 1 more file.");
  // A problem of the whole list comes from no line.
  assert.deepEqual(views.listProblemsText([{ line: 0, problem: "too large" }], 1),
                   ["too large"]);
  assert.equal(views.listProblemText({ line: 2, problem: "bad" }, "item"), "item 2: bad");
  assert.equal(views.listProblemText({ line: 0, problem: "too large" }, "item"), "too large");
});

test("a line's span is what the text box selects", () => {
  const text = "4x4\r\n\n4y4\nlast";
  const cases = [[1, 0, 3], [2, 5, 5], [3, 6, 9], [4, 10, 14], [5, 14, 14]];
  for (const [line, start, end] of cases) {
    assert.deepEqual(views.lineSpan(text, line), { start: start, end: end }, "line " + line);
  }
  assert.deepEqual(views.lineSpan("\u{1F600}x1\n2", 2), { start: 5, end: 6 });
});

test("an unfolding shows its first frame at once and keeps its last", () => {
  const cases = [
    // elapsed ms, frames a second, frames, shown
    [0, 10, 5, 1], [-5, 10, 5, 1], [99, 10, 5, 1], [100, 10, 5, 2], [450, 10, 5, 5],
    [10000, 10, 5, 5], [1000, 1, 3, 2], [1, 100000, 865, 101],
  ];
  for (const [elapsed, perSecond, frames, shown] of cases) {
    assert.equal(views.framesShown(elapsed, perSecond, frames), shown,
                 elapsed + " ms at " + perSecond);
  }
});

test("a new speed goes on from the frame shown", () => {
  for (const [frame, perSecond] of [[1, 10], [7, 50], [300, 3]]) {
    const start = views.startFor(5000, frame, perSecond);
    assert.equal(views.framesShown(5000 - start, perSecond, 1000), frame);
    assert.equal(views.framesShown(5000 - start - 1, perSecond, 1000), Math.max(frame - 1, 1));
  }
});

test("the sentence under the picture", () => {
  const shown = { kind: "generation", seed: 0, generation: 4, side: 512, length: 865,
                  tried: 865, placed: 860, unplaced: 5, covered: 131072 };
  assert.equal(views.figuresText(shown),
               "Generation 4: 860 placed, 5 not placed, 50.0 % of the square covered.");
  assert.equal(views.figuresText({ ...shown, seed: 9, tried: 100, placed: 100, unplaced: 0 }),
               "Generation 4 of seed 9, the first 100 of 865 rectangles tried: 100 placed, "
               + "0 not placed, 50.0 % of the square covered.");
  assert.equal(views.figuresText({ ...shown, kind: "list", side: 64, length: 0, tried: 0,
                                   placed: 0, unplaced: 0, covered: 0 }),
               "Showing your list in a 64 \u00d7 64 square: 0 placed, 0 not placed, "
               + "0.0 % of the square covered.");
});


test("a list's job as the tool's options give it, and its problems", () => {
  const cases = [
    // search, width, height, square, auto, padding, sheets, what the problems say
    ["?rects=1x1", 512, 512, true, false, 0, 1, []],
    ["?rects=1x1&side=99&padding=2&sheets=all", 99, 99, true, false, 2, 0, []],
    ["?rects=1x1&side=auto", 512, 512, true, true, 0, 1, []],
    ["?rects=1x1&sheet=64x40&sheets=3", 64, 40, false, false, 0, 3, []],
    ["?rects=1x1&sheet=64%C3%9740", 64, 40, false, false, 0, 1, []],
    ["?rects=1x1&side=9&sheet=64x40", 64, 40, false, false, 0, 1,
     ["side does not go with sheet; nothing packed."], true],
    ["?rects=1x1&side=auto&sheets=2", 512, 512, true, true, 0, 2, []],
    ["?rects=1x1&side=9&sheets=2", 9, 9, true, false, 0, 2, []],
    ["?rects=1x1&sheet=64", 512, 512, true, false, 0, 1, ["sheet must be WxH"]],
    ["?rects=1x1&sheet=0x5", 512, 512, true, false, 0, 1, ["sheet must be WxH"]],
    ["?rects=1x1&side=0", 512, 512, true, false, 0, 1,
     ["side must be a whole number from 1 to 4096 or auto, not \u201c0\u201d"]],
    ["?rects=1x1&padding=-1&sheets=0", 512, 512, true, false, 0, 1,
     ["padding must be a whole number from 0 to 4096", "sheets must be a whole number"]],
    // The further options are the tool's to read, and refused as it refuses them.
    ["?rects=1x1&rotate=yes&extrude=2", 512, 512, true, false, 0, 1,
     ["rotate must be 1 or 0, not \u201cyes\u201d"]],
    ["?rects=1x1&extrude=two", 512, 512, true, false, 0, 1,
     ["extrude needs a whole number, not 'two'; nothing packed."], true],
    ["?rects=1x1&size=auto&side=64", 64, 64, true, false, 0, 1,
     ["side does not go with size; nothing packed."], true],
  ];
  for (const [search, width, height, square, auto, padding, sheets, said, refused = false]
       of cases) {
    const { view, problems } = asked(search);
    const job = view.job;
    assert.deepEqual([job.width, job.height, job.square, job.autoSide, job.padding, job.sheets,
                      job.refused],
                     [width, height, square, auto, padding, sheets, refused], search);
    assert.equal(problems.length, said.length, search + ": " + problems.join(" "));
    said.forEach((text, i) => assert.ok(problems[i].includes(text), problems[i]));
  }
});

test("a job is written back as the address it came from", () => {
  for (const part of ["side=512", "side=99&padding=2&sheets=all", "side=auto",
                      "sheet=64x40&sheets=3", "side=64&edge=2&extrude=1&rotate=1",
                      "sheets=all&size=auto&pot=1&max-size=64x32",
                      "side=64&trim=1&alias=1&names=base&strip-extension=1&format=starling"
                      + "&premultiply=1"]) {
    const problems = [];
    const job = views.requestedJob(views.parsedPart(part), problems);
    assert.equal(views.addressPart(views.jobParameters(job)), part);
    assert.deepEqual(problems, []);
  }
});

test("the misfits are listed by line, name and size, the first hundred", () => {
  const misfits = Array.from({ length: 102 },
                             (_, i) => ({ line: i + 1, name: i === 0 ? "" : "n" + i,
                                          width: 5000, height: 1 }));
  const lines = views.misfitsText(misfits);
  assert.equal(lines.length, 101);
  assert.equal(lines[0], "line 1: 5000 \u00d7 1");
  assert.equal(lines[1], "line 2, n1: 5000 \u00d7 1");
  assert.equal(lines[100], "and 2 more.");
});

test("the more line comes only past the hundredth misfit", () => {
  const misfits = (length) => Array.from({ length },
                                         (_, i) => ({ line: i + 1, name: "", width: 9, height: 9 }));
  const cases = [
    { listed: 99, total: 99, more: null },
    { listed: 100, total: 100, more: null },
    { listed: 101, total: 101, more: "and 1 more." },
    // The first hundred listed, the rest only counted by the module.
    { listed: 100, total: 101, more: "and 1 more." },
  ];
  for (const { listed, total, more } of cases) {
    const lines = views.misfitsText(misfits(listed), views.kShownMisfits, total);
    const shown = Math.min(listed, 100);
    assert.equal(lines.length, shown + (more === null ? 0 : 1), listed + " of " + total);
    assert.equal(lines[shown - 1], "line " + shown + ": 9 \u00d7 9");
    assert.equal(lines[shown] ?? null, more, listed + " of " + total);
  }
});

test("misfits the module only counts are told as more", () => {
  const first = [{ line: 7, name: "a\tb", width: 3, height: 4 }];
  assert.deepEqual(views.misfitsText(first, 1, 100000), ["line 7, a\tb: 3 \u00d7 4",
                                                         "and 99,999 more."]);
  assert.deepEqual(views.misfitsText(first, 100, 1), ["line 7, a\tb: 3 \u00d7 4"]);
});

test("a text's lines are counted as its box shows them", () => {
  for (const [text, lines] of [["", 0], ["a", 1], ["a\n", 1], ["a\nb", 2], ["\n\n", 2],
                               ["a\r\nb\r\n", 2]]) {
    assert.equal(views.lineCount(text), lines, JSON.stringify(text));
  }
  // An address's items, one a line.
  assert.equal(views.lineCount("1x1,2x2 b,3x3", ","), 3);
  assert.equal(views.lineCount("1x1", ","), 1);
});

test("counts are grouped in threes as English writes them", () => {
  for (const count of [0, 7, 999, 1000, 99999, 100000, 1234567, 4294967295]) {
    assert.equal(views.grouped(count), count.toLocaleString("en"), String(count));
  }
});
