// The module's calls under Node, with the built module itself: the list
// and its items, the misfits, the images and the rules shared with the tool.
import assert from "node:assert/strict";
import zlib from "node:zlib";
import { test } from "node:test";

import * as calls from "../module.mjs";
import { builtModule } from "./built_module.mjs";

const morvane = await builtModule();
const rules = calls.rules(morvane);
// A job as view.mjs's requestedJob makes it: the options by the address's
// names, as the module takes them.
const square = (side, more = []) => ({ width: side, height: side, square: true, autoSide: false,
                                      padding: 0, sheets: 1,
                                      given: new Map([["side", String(side)], ...more]) });

// A PNG of width x height pixels of `channels` bytes each (grey, or RGBA),
// byte i of its pixels `byte(i)`, as small as zlib makes it.
function pngOf(width, height, channels, byte) {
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
  header[8] = 8;  // 8 bits a sample
  header[9] = channels === 4 ? 6 : 0;
  const row = width * channels;
  const rows = Buffer.alloc((row + 1) * height);
  for (let y = 0; y < height; ++y) {
    rows[y * (row + 1)] = 0;  // no filter
    for (let i = 0; i < row; ++i) {
      rows[y * (row + 1) + 1 + i] = byte(y * row + i);
    }
  }
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]),
                                       chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(rows)),
                                       chunk("IEND", Buffer.alloc(0))]));
}

// A PNG of width x height grey pixels; or, with `alpha`, RGBA pixels whose
// alpha is alpha(x, y), all else 0x80.
function png(width, height, alpha = null) {
  if (alpha === null) {
    return pngOf(width, height, 1, () => 0x80);
  }
  return pngOf(width, height, 4, (i) => (i % 4 === 3 ? alpha((i >> 2) % width,
                                                             Math.floor((i >> 2) / width))
                                         : 0x80));
}

// RGBA pixels that differ everywhere and hardly compress.
function noisePng(width, height) {
  let state = width;
  return pngOf(width, height, 4, () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state >>> 16 & 0xFF;
  });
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
  assert.equal(calls.addImage(morvane, "", "hash#x.png", png(3, 2)), null);
  assert.equal(calls.addImage(morvane, "", " b ", png(1, 4)), null);
  assert.match(calls.addImage(morvane, "", "notes.txt", new TextEncoder().encode("no image")),
               /./);
  assert.equal(calls.packImages(morvane, square(2)), null);
  assert.deepEqual(calls.misfits(morvane, 5).first,
                   [{ line: 1, name: "hash#x.png", width: 3, height: 2 },
                    { line: 2, name: " b ", width: 1, height: 4 }]);
  // Neither name reads back from a list.
  assert.equal(calls.listItems(morvane, ","), null);
  assert.equal(calls.listItems(morvane, "\n"), null);
  // A name given twice is refused, as the tool refuses it, naming both.
  morvane._MorvaneClearImages();
  for (const [folder, inside] of [["", "a.png"], ["top", "sub/a.png"], ["", "a.png"]]) {
    assert.equal(calls.addImage(morvane, folder, inside, png(1, 1)), null);
  }
  assert.deepEqual(calls.packImages(morvane, square(2)).problems,
                   [{ line: 0, problem: "\"a.png\" is both 'a.png' and 'a.png'" }]);
  for (const [folder, inside] of [["", "a.png"], ["top", "a.png"]]) {
    assert.equal(calls.addImage(morvane, folder, inside, png(1, 1)), null);
  }
  assert.deepEqual(calls.packImages(morvane, square(2, [["names", "base"]])).problems,
                   [{ line: 0, problem: "\"a.png\" is both 'a.png' and 'top/sub/a.png'" }]);
  morvane._MorvaneClearImages();
  assert.deepEqual(calls.packImages(morvane, square(2)).problems,
                   [{ line: 0, problem: "no image to pack" }]);
});

test("the atlas holds each image's own pixels at its place and nothing elsewhere", () => {
  morvane._MorvaneClearImages();
  // The second is placed beside the first, not at x 0.
  assert.equal(calls.addImage(morvane, "", "big", png(3, 3)), null);
  assert.equal(calls.addImage(morvane, "", "tall", png(1, 3)), null);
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

test("a folder's images are ordered by their UTF-8 bytes and named by the tool's rules", () => {
  // U+FF5E is one unit above every surrogate in UTF-16, three bytes below
  // U+1F600's four in UTF-8. A file given alone stays where it was given.
  const given = [["", "loose.b.png"], ["top", "\u{1F600}.png"], ["top", "\uFF5E.png"],
                 ["top", "b.png"], ["top", "sub/a.png"], ["top", "a.png"]];
  const cases = [
    [[], ["loose.b.png", "a.png", "b.png", "sub/a.png", "\uFF5E.png", "\u{1F600}.png"]],
    [[["names", "full"], ["strip-extension", "1"]],
     ["loose.b", "top/a", "top/b", "top/sub/a", "top/\uFF5E", "top/\u{1F600}"]],
    [[["names", "base"]], null],
  ];
  for (const [options, names] of cases) {
    morvane._MorvaneClearImages();
    for (const [folder, inside] of given) {
      assert.equal(calls.addImage(morvane, folder, inside, png(1, 1)), null, inside);
    }
    const refused = calls.packImages(morvane, square(8, options));
    if (names === null) {
      // top/a.png and top/sub/a.png are one name.
      assert.deepEqual(refused.problems,
                       [{ line: 0, problem: "\"a.png\" is both 'top/a.png' and 'top/sub/a.png'" }]);
      continue;
    }
    assert.equal(refused, null, JSON.stringify(options));
    assert.equal(calls.listItems(morvane, "\n"),
                 names.map((name) => "1x1 " + name).join("\n"), JSON.stringify(options));
  }
});

test("trimmed images keep their visible pixels, identical ones share a place, and the data "
     + "says so", () => {
  // 4 x 3 with one visible pixel at (2, 1), twice; and one with none.
  const dot = (x, y) => (x === 2 && y === 1 ? 0xFF : 0);
  morvane._MorvaneClearImages();
  for (const [name, image] of [["a.png", png(4, 3, dot)], ["b.png", png(4, 3, dot)],
                               ["clear.png", png(2, 2, () => 0)]]) {
    assert.equal(calls.addImage(morvane, "", name, image), null, name);
  }
  const job = square(4, [["trim", "1"], ["alias", "1"], ["format", "array"]]);
  assert.equal(calls.packImages(morvane, job), null);
  // b is a's copy: two rectangles, each 1 x 1.
  assert.equal(calls.listItems(morvane, "\n"), "1x1 a.png\n1x1 clear.png");
  const data = calls.atlasData(morvane);
  assert.equal(data.name, "morvane-atlas.json");
  const frames = JSON.parse(new TextDecoder().decode(data.bytes)).frames;
  assert.deepEqual(frames.map((frame) => [frame.filename, frame.trimmed,
                                          frame.spriteSourceSize, frame.sourceSize]),
                   [["a.png", true, { x: 2, y: 1, w: 1, h: 1 }, { w: 4, h: 3 }],
                    ["b.png", true, { x: 2, y: 1, w: 1, h: 1 }, { w: 4, h: 3 }],
                    ["clear.png", true, { x: 0, y: 0, w: 1, h: 1 }, { w: 2, h: 2 }]]);
  assert.deepEqual(frames[0].frame, frames[1].frame);
  const at = morvane._MorvaneAtlas();
  assert.notEqual(at, 0);
  const atlas = morvane.HEAPU8.slice(at, at + 4 * 4 * 4);
  const { x, y } = frames[0].frame;
  assert.deepEqual([...atlas.slice((y * 4 + x) * 4, (y * 4 + x) * 4 + 4)],
                   [0x80, 0x80, 0x80, 0xFF]);
  const clear = frames[2].frame;
  assert.deepEqual([...atlas.slice((clear.y * 4 + clear.x) * 4, (clear.y * 4 + clear.x) * 4 + 4)],
                   [0x80, 0x80, 0x80, 0]);
  // Starling's data is XML; a list typed after the images has none.
  assert.equal(calls.packImages(morvane, square(4, [["format", "starling"]])).problems[0].problem,
               "no image to pack");
  assert.equal(calls.loadList(morvane, "3x3\n", square(4), "\n"), null);
  assert.equal(calls.atlasData(morvane), null);
});

test("the images that carry a colour profile are named as the tool names them", () => {
  const chunk = (kind, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    return Buffer.concat([length, Buffer.from(kind), data, Buffer.alloc(4)]);
  };
  // After the signature and the header, 33 bytes.
  const carrying = (extra) => {
    const plain = Buffer.from(png(2, 2));
    return new Uint8Array(Buffer.concat([plain.subarray(0, 33), extra, plain.subarray(33)]));
  };
  morvane._MorvaneClearImages();
  for (const [name, image] of [["plain.png", png(2, 2)],
                               ["icc.png", carrying(chunk("iCCP", Buffer.from("icc\0\0x")))],
                               ["standard.png", carrying(chunk("sRGB", Buffer.alloc(1)))]]) {
    assert.equal(calls.addImage(morvane, "", name, image), null, name);
  }
  assert.equal(calls.packImages(morvane, square(8)), null);
  assert.equal(calls.colourProfiles(morvane),
               "1 of 3 images carries a colour profile, which the atlas does not apply "
               + "(its pixels are packed as they are): \"icc.png\"");
  assert.equal(calls.loadList(morvane, "3x3\n", square(4), "\n"), null);
  assert.equal(calls.colourProfiles(morvane), null);
});

test("the images' data is refused as the tool refuses it when one does not fit", () => {
  morvane._MorvaneClearImages();
  // A misfit's copy found no place either.
  for (const name of ["big.png", "small.png", "big-copy.png"]) {
    const side = name === "small.png" ? 1 : 5;
    assert.equal(calls.addImage(morvane, "", name, png(side, side)), null);
  }
  assert.equal(calls.packImages(morvane, square(4, [["alias", "1"]])), null);
  assert.deepEqual(calls.atlasData(morvane),
                   { problem: "2 of 3 images do not fit into 4 x 4, and the tool writes no "
                              + "atlas then" });
});

test("a size that no sheet within the largest allowed takes is refused as the tool says", () => {
  for (const [text, more, said] of [
    ["50x50\n20x20\n", [["max-size", "60x40"]], "no sheet up to 60 x 40 places the whole list"],
    // The page's largest is the largest when none is given.
    ["4097x1\n", [["pot", "1"]],
     "no sheet up to 4096 x 4096 in powers of two places the whole list"]]) {
    const job = { width: 512, height: 512, square: true, autoSide: false, padding: 0, sheets: 1,
                  given: new Map([["size", "auto"], ...more]) };
    // With what the visitor can change after it.
    assert.deepEqual(calls.loadList(morvane, text, job, "\n").problems,
                     [{ line: 0, problem: said + "; give sheets all to carry what does not fit "
                                          + "onto more sheets" }], said);
  }
});

test("the list options are checked by the tool's own rules, the images' for images only", () => {
  const cases = [
    [[["pot", "1"]], false, "pot goes with size auto"],
    [[["format", "xml"]], true,
     "format takes hash, array, multiatlas, multipack or starling, not 'xml'"],
    // Only images take the images' options.
    [[["format", "xml"]], false, null],
    [[["size", "auto"], ["max-size", "5000x64"]], false,
     "max-size's sides must be from 1 to 4096, the largest the page shows"],
    [[["size", "auto"], ["max-size", "64x5000"]], false,
     "max-size's sides must be from 1 to 4096, the largest the page shows"],
    [[["size", "auto"], ["max-size", "4096x4096"]], false, null],
    [[["size", "auto"], ["max-size", "64"]], false, "max-size needs WxH, not '64'"],
    [[["edge", "x"]], false, "edge needs a whole number, not 'x'"],
    [[["side", "9"], ["size", "auto"]], false, "side does not go with size"],
    [[["side", "auto"], ["rotate", "1"], ["sheets", "all"], ["max-size", "64x64"]], false, null],
    [[["size", "auto"], ["pot", "1"], ["max-size", "64x32"], ["sheets", "all"],
      ["edge", "2"], ["trim", "1"], ["names", "base"]], true, null],
  ];
  for (const [given, images, said] of cases) {
    assert.equal(rules.jobProblem(new Map(given), images), said, JSON.stringify(given));
  }
});

test("the sheet shown is one of those packed, as the tool's --show says", () => {
  for (const [show, sheets, problem] of [
    [1, 1, null], [3, 3, null], [1, 5, null],
    [2, 1, "show must be 1 (one sheet is packed), not 2"],
    [4, 3, "show must be between 1 and 3 (the sheets packed), not 4"],
  ]) {
    assert.equal(rules.showProblem(show, sheets), problem, show + " of " + sheets);
  }
});

test("a list's JSON of a sheet of several, step by step, is that sheet alone", () => {
  const job = square(20, [["sheets", "all"]]);
  assert.equal(calls.loadList(morvane, "15x15x3 box\n4x4x2 dot\n", job, "\n"), null);
  assert.equal(morvane._MorvaneSheets(), 3);
  const json = function (steps, leaves) {
    const length = morvane._MorvaneListJson(steps, leaves) >>> 0;
    return JSON.parse(calls.moduleText(morvane, morvane._MorvaneText(), length));
  };
  const whole = json(rules.allSteps, 0);
  assert.equal(whole.show, undefined);
  assert.equal(whole.rects.length, 5);
  morvane._MorvaneShowSheet(1);
  const second = json(0, 1);
  assert.deepEqual([second.show, second.sheetsPacked, second.rectangles, second.step],
                   [2, 3, 1, 0]);
  assert.deepEqual(second.rects.map((rect) => rect.status), ["untried"]);
  assert.deepEqual(second.leaves, [{ width: 20, height: 20, x: 0, y: 0 }]);
  morvane._MorvaneShowSheet(0);
  const first = json(rules.allSteps, 1);
  assert.deepEqual(first.rects.map((rect) => [rect.name, rect.status, rect.sheet]),
                   [["box", "placed", 1], ["dot", "placed", 1], ["dot", "placed", 1]]);
});

// The pixels of the PNG file `bytes`, as the module decodes them: the file
// packed alone, as an image of its own, and its atlas read.
function decodedPixels(bytes) {
  morvane._MorvaneClearImages();
  assert.equal(calls.addImage(morvane, "", "atlas.png", bytes), null);
  // The smallest sheet of one image is the image's own size.
  assert.equal(calls.packImages(morvane, { ...square(0), square: false,
                                           given: new Map([["size", "auto"]]) }), null);
  const at = morvane._MorvaneAtlas();
  return morvane.HEAPU8.slice(at, at + morvane._MorvaneWidth() * morvane._MorvaneHeight() * 4);
}

test("the atlas's PNG holds its pixels, in the tool's chunks around the browser's deflate", async () => {
  const lent = globalThis.CompressionStream;
  for (const compressor of ["the browser's", "stb's"]) {
    morvane._MorvaneClearImages();
    // Noise that takes several chunks, beside transparent pixels.
    assert.equal(calls.addImage(morvane, "", "noise.png", noisePng(200, 150)), null);
    assert.equal(calls.addImage(morvane, "", "grey.png", png(30, 20)), null);
    // Wider than high, so that the file's header cannot swap its sides.
    const [width, height] = [256, 192];
    const sheet = { width: width, height: height, square: false, autoSide: false, padding: 0,
                    sheets: 1, given: new Map([["sheet", width + "x" + height]]) };
    assert.equal(calls.packImages(morvane, sheet), null);
    const at = morvane._MorvaneAtlas();
    const atlas = morvane.HEAPU8.slice(at, at + width * height * 4);
    if (compressor === "stb's") {
      delete globalThis.CompressionStream;
    }
    let file = null;
    try {
      file = await calls.atlasPng(morvane);
    } finally {
      globalThis.CompressionStream = lent;
    }
    assert.notEqual(file, null, compressor);
    const bytes = Buffer.from(file);
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]);
    assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [width, height], compressor);
    if (compressor === "the browser's") {
      // Every chunk's CRC right, the image data in the tool's chunks of
      // 64 KiB, and inflated, each row after its filter byte 0.
      const kinds = [];
      const streams = [];
      for (let i = 8; i < bytes.length;) {
        const length = bytes.readUInt32BE(i);
        const kind = bytes.toString("latin1", i + 4, i + 8);
        const data = bytes.subarray(i + 8, i + 8 + length);
        assert.equal(bytes.readUInt32BE(i + 8 + length),
                     zlib.crc32(bytes.subarray(i + 4, i + 8 + length)), kind + "'s CRC");
        kinds.push(kind + (kind === "IDAT" ? " " + length : ""));
        if (kind === "IDAT") {
          streams.push(data);
        }
        i += 12 + length;
      }
      const stream = Buffer.concat(streams);
      const last = stream.length - 65536 * (streams.length - 1);
      assert.deepEqual(kinds, ["IHDR", ...Array(streams.length - 1).fill("IDAT 65536"),
                               "IDAT " + last, "IEND"]);
      assert.ok(streams.length >= 2, "one chunk only: " + kinds);
      const rows = zlib.inflateSync(stream);
      assert.equal(rows.length, height * (width * 4 + 1));
      for (let y = 0; y < height; ++y) {
        assert.equal(rows[y * (width * 4 + 1)], 0, "row " + y + "'s filter");
      }
    }
    assert.deepEqual(decodedPixels(file), atlas, compressor);
  }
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
