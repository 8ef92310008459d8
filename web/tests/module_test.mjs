// The module's calls under Node, with the built module itself: the list
// and its items, the misfits, the images and the rules shared with the tool.
import assert from "node:assert/strict";
import zlib from "node:zlib";
import { test } from "node:test";

import * as calls from "../module.mjs";
import { builtModule } from "./built_module.mjs";

const morvane = await builtModule();
const rules = calls.rules(morvane);
const square = (side) => ({ width: side, height: side, square: true, autoSide: false,
                            padding: 0, sheets: 1 });

// A PNG of width x height grey pixels, as small as zlib makes it.
function png(width, height) {
  const chunk = (kind, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(kind), data])));
    return Buffer.concat([length, Buffer.from(kind), data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // 8 bits of grey a pixel
  const rows = Buffer.alloc((width + 1) * height, 0x80);
  for (let y = 0; y < height; ++y) {
    rows[y * (width + 1)] = 0;  // no filter
  }
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]),
                                       chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(rows)),
                                       chunk("IEND", Buffer.alloc(0))]));
}

test("a list is packed, or refused with its bad lines named and counted", () => {
  assert.equal(calls.loadList(morvane, "64x32 a\n20x20x3 b\n", square(128), "\n"), null);
  assert.equal(morvane._MorvaneLength(), 4);
  const refused = calls.loadList(morvane, "64x32\nbad\n0x1\n", square(128), "\n");
  assert.deepEqual(refused.problems.map((problem) => problem.line), [2, 3]);
  assert.equal(refused.total, 2);
  const many = calls.loadList(morvane, "bad\n".repeat(30), square(128), "\n");
  assert.equal(many.problems.length, rules.shownProblems);
  assert.equal(many.total, 30);
});

test("items are written as they read back, or not at all", () => {
  const cases = [
    ["64x32 a\n64x32 a\n1x1\n", ",", "64x32x2 a,1x1"],
    ["5x5 x.png\n", ",", "5x5x1 x.png"],
    ["5x5 a,b\n", ",", null],
    ["5x5 a,b\n", "\n", "5x5 a,b"],
  ];
  for (const [text, separator, items] of cases) {
    assert.equal(calls.loadList(morvane, text, square(64), "\n"), null, text);
    assert.equal(calls.listItems(morvane, separator), items, text);
  }
});

test("the misfits come with their names whatever they hold, the first few", () => {
  const text = "5000x5000 a\tb\n1x1 fits\n" + "600x1 wide\n".repeat(150);
  assert.equal(calls.loadList(morvane, text, square(512), "\n"), null);
  const found = calls.misfits(morvane, 3);
  assert.equal(found.count, 151);
  assert.deepEqual(found.first, [{ line: 1, name: "a\tb", width: 5000, height: 5000 },
                                 { line: 3, name: "wide", width: 600, height: 1 },
                                 { line: 4, name: "wide", width: 600, height: 1 }]);
  assert.equal(calls.loadList(morvane, "1x1\n", square(512), "\n"), null);
  assert.deepEqual(calls.misfits(morvane, 3), { count: 0, first: [] });
});

test("images are listed by their sizes and names, as the tool's --images lists them", () => {
  morvane._MorvaneClearImages();
  assert.equal(calls.addImage(morvane, "hash#x.png", png(3, 2)), null);
  assert.equal(calls.addImage(morvane, " b ", png(1, 4)), null);
  assert.match(calls.addImage(morvane, "notes.txt", new TextEncoder().encode("no image")),
               /./);
  assert.equal(calls.packImages(morvane, square(2)), null);
  assert.deepEqual(calls.misfits(morvane, 5).first,
                   [{ line: 1, name: "hash#x.png", width: 3, height: 2 },
                    { line: 2, name: " b ", width: 1, height: 4 }]);
  // Neither name reads back from a list.
  assert.equal(calls.listItems(morvane, ","), null);
  assert.equal(calls.listItems(morvane, "\n"), null);
  // A name given twice is refused, as the tool refuses it.
  assert.equal(calls.addImage(morvane, "hash#x.png", png(1, 1)), null);
  assert.deepEqual(calls.packImages(morvane, square(2)).problems,
                   [{ line: 0, problem: "\"hash#x.png\" is given twice" }]);
  morvane._MorvaneClearImages();
  assert.deepEqual(calls.packImages(morvane, square(2)).problems,
                   [{ line: 0, problem: "no image to pack" }]);
});

test("the atlas holds each image's own pixels at its place and nothing elsewhere", () => {
  morvane._MorvaneClearImages();
  // The second is placed beside the first, not at x 0.
  assert.equal(calls.addImage(morvane, "big", png(3, 3)), null);
  assert.equal(calls.addImage(morvane, "tall", png(1, 3)), null);
  assert.equal(calls.packImages(morvane, square(4)), null);
  const at = morvane._MorvaneAtlas();
  assert.notEqual(at, 0);
  const atlas = morvane.HEAPU8.slice(at, at + 4 * 4 * 4);
  // The packer's places, read from its JSON, and every pixel against them.
  const length = morvane._MorvaneListJson(0xFFFFFFFF, 0) >>> 0;
  const json = JSON.parse(calls.moduleText(morvane, morvane._MorvaneText(), length));
  const covered = new Set();
  for (const rect of json.rects) {
    for (let y = rect.y; y < rect.y + rect.height; ++y) {
      for (let x = rect.x; x < rect.x + rect.width; ++x) {
        covered.add(y * 4 + x);
      }
    }
  }
  assert.deepEqual(json.rects.map((rect) => [rect.x, rect.y]), [[0, 0], [3, 0]]);
  assert.equal(covered.size, 12);
  for (let i = 0; i < 16; ++i) {
    assert.deepEqual([...atlas.slice(4 * i, 4 * i + 4)],
                     covered.has(i) ? [0x80, 0x80, 0x80, 0xFF] : [0, 0, 0, 0], "pixel " + i);
  }
  // A list typed after them has no atlas.
  assert.equal(calls.loadList(morvane, "3x3\n1x3\n", square(4), "\n"), null);
  morvane._MorvaneClearImages();
  assert.equal(morvane._MorvaneAtlas(), 0);
});

test("a folder's images are found by the tool's names for them", () => {
  for (const [name, taken] of [["a.png", true], ["A.JPG", true], ["notes.txt", false],
                               ["png", false]]) {
    assert.equal(calls.isImageName(morvane, name), taken, name);
  }
});

test("numbers and sizes follow the tool's syntax", () => {
  for (const [text, least, most, value] of [["0512", 1, 4096, 512], ["-0", 0, 9, 0],
                                            ["-0", 1, 9, null], ["4294967295", 0, 4294967295,
                                                                 4294967295],
                                            ["99999999999999", 0, 4294967295, null],
                                            ["1 ", 0, 9, null], ["", 0, 9, null]]) {
    assert.equal(rules.wholeNumber(text, least, most), value, text);
  }
  for (const [text, size] of [["64x40", { width: 64, height: 40 }],
                              ["64\u00d740", { width: 64, height: 40 }],
                              ["064X0040", { width: 64, height: 40 }],
                              ["4097x1", null], ["64", null], ["x40", null], ["1x2x3", null]]) {
    assert.deepEqual(rules.size(text, 4096), size, text);
  }
  assert.deepEqual([rules.maxSide, rules.defaultSide, rules.maxSeed, rules.maxGeneration,
                    rules.maxSheets],
                   [4096, 512, 4294967295, 100000, 100000]);
});
