// What the page shows, worked out from the address, the module's figures and
// the clock: no document, no module, so that Node tests it as it stands.

export const kMaxGeneration = 100000;
export const kMaxSeed = 2147483647;
export const kDefaultSide = 512;
export const kMaxSide = 4096;
// MorvaneSetView's "every rectangle".
export const kAllSteps = 0xFFFFFFFF;
// How much of a bad value a message quotes, and how many bad lines a list's
// message lists.
export const kQuotedChars = 40;
export const kListedProblems = 20;
// Chromium takes addresses of up to 2 MiB; a longer list waits in the
// page's storage, and the address carries its key.
export const kLongestAddress = 2000000;
// The most rectangles a second the speed control offers.
export const kFastestSpeed = 100000;

export function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (error) {
    return text;  // a stray "%": shown as it stands
  }
}

// One part of an address ("a=1&b=2", without its "?" or "#"), decoded as
// written: a "+" stays a plus sign (form encoding's space is not what anyone
// types into an address). The first of a repeated name counts.
export function parsedPart(part) {
  const found = new Map();
  for (const piece of part.split("&")) {
    if (piece === "") {
      continue;
    }
    const at = piece.indexOf("=");
    const name = decoded(at < 0 ? piece : piece.slice(0, at));
    if (!found.has(name)) {
      found.set(name, at < 0 ? "" : decoded(piece.slice(at + 1)));
    }
  }
  return found;
}

// The address's parameters: a fragment that holds any stands for the whole
// view, as the page writes it; otherwise the query's, as older addresses
// and the seed form write them.
export function addressParameters(search, hash) {
  const fragment = parsedPart(hash.replace(/^#/, ""));
  if (fragment.size > 0) {
    return { given: fragment, inFragment: true };
  }
  return { given: parsedPart(search.replace(/^\?/, "")), inFragment: false };
}

// `values` (a Map) as an address's part, without its "?" or "#".
export function addressPart(values) {
  const parts = [];
  for (const [name, value] of values) {
    // Commas and "x" read well in an address and need no escape.
    parts.push(name + "=" + encodeURIComponent(value).replace(/%2C/gi, ","));
  }
  return parts.join("&");
}

// A value as a message quotes it: long ones cut, with their length.
export function quoted(text) {
  const characters = Array.from(text);
  if (characters.length <= kQuotedChars) {
    return "\u201c" + text + "\u201d";
  }
  return "\u201c" + characters.slice(0, kQuotedChars).join("") + "\u2026\u201d ("
       + characters.length.toLocaleString("en") + " characters)";
}

export function wholeNumber(text, lowest, highest) {
  if (!/^[0-9]{1,10}$/.test(text)) {
    return null;
  }
  const value = Number(text);
  return value >= lowest && value <= highest ? value : null;
}

// The parameter `name` as a whole number from lowest to highest; null when
// absent, or when it is not one, which adds a problem ending with `otherwise`.
export function numberParameter(given, name, lowest, highest, otherwise, problems) {
  if (!given.has(name)) {
    return null;
  }
  const value = wholeNumber(given.get(name), lowest, highest);
  if (value === null) {
    problems.push(name + " must be a whole number from " + lowest + " to " + highest
                  + ", not " + quoted(given.get(name)) + "; " + otherwise);
  }
  return value;
}

// The view the address asks for; every value not to honour adds a problem.
// A list comes as `rects` (its items) or as `list` (the key under which the
// page's storage holds them).
export function requestedView(given, problems) {
  const asked = { kind: "live", seed: 0, generation: 1, list: null, listKey: null,
                  side: kDefaultSide, step: null, outlines: false, borders: false };
  const seed = numberParameter(given, "seed", 0, kMaxSeed, "showing seed 0.", problems);
  if (seed !== null) {
    asked.seed = seed;
  }
  const generation = numberParameter(given, "generation", 1, kMaxGeneration,
                                     "showing the live view from generation 1.", problems);
  if (generation !== null) {
    asked.kind = "generation";
    asked.generation = generation;
  }
  if (given.has("rects") || given.has("list")) {
    asked.kind = "list";
    if (given.has("rects")) {
      asked.list = given.get("rects");
    } else {
      asked.listKey = given.get("list");
    }
    const side = numberParameter(given, "side", 1, kMaxSide,
                                 "packing into " + kDefaultSide + ".", problems);
    if (side !== null) {
      asked.side = side;
    }
  }
  asked.outlines = switchParameter(given, "leaves", "showing no outlines.", problems);
  asked.borders = switchParameter(given, "borders", "showing no borders.", problems);
  return asked;
}

// The parameter `name` as 1 (on) or 0 (off); off when absent, or when it is
// neither, which adds a problem ending with `otherwise`.
function switchParameter(given, name, otherwise, problems) {
  if (!given.has(name)) {
    return false;
  }
  const value = given.get(name);
  if (value !== "1" && value !== "0") {
    problems.push(name + " must be 1 or 0, not " + quoted(value) + "; " + otherwise);
  }
  return value === "1";
}

// Whether a file in a dropped folder is taken for an image: the formats the
// tool's --images reads, by their usual extensions, in any case.
export function isImageName(name) {
  return /\.(png|jpe?g|jpe|bmp|gif|tga|psd|hdr|pic|p[gpn]m)$/i.test(name);
}

// The key under which storage keeps the list `items`: the same list, the
// same key, so that packing it again stores nothing new.
export function storageKey(items) {
  // Two 32-bit FNV-1a hashes of the UTF-16 units, from two offset bases.
  let first = 0x811c9dc5;
  let second = 0x050c5d1f;
  for (let i = 0; i < items.length; ++i) {
    const unit = items.charCodeAt(i);
    first = Math.imul(first ^ unit, 0x01000193);
    second = Math.imul(second ^ unit, 0x01000193);
  }
  return (first >>> 0).toString(16).padStart(8, "0")
       + (second >>> 0).toString(16).padStart(8, "0");
}

// The list's message: each bad line with its number, the first
// kListedProblems of them, then how many more there are.
export function listProblemsText(problems, total) {
  const lines = problems.slice(0, kListedProblems).map(
    (problem) => "line " + problem.line + ": " + problem.problem);
  const more = total - lines.length;
  if (more > 0) {
    lines.push("and " + more.toLocaleString("en") + " more bad "
               + (more === 1 ? "line" : "lines") + ".");
  }
  return lines;
}

// Where line `line` (from 1) of `text` starts and ends, as the text box
// counts: UTF-16 units, the line's end before its "\r\n" or "\n".
export function lineSpan(text, line) {
  let start = 0;
  for (let i = 1; i < line; ++i) {
    const next = text.indexOf("\n", start);
    if (next < 0) {
      return { start: text.length, end: text.length };
    }
    start = next + 1;
  }
  let end = text.indexOf("\n", start);
  if (end < 0) {
    end = text.length;
  }
  if (end > start && text[end - 1] === "\r") {
    --end;
  }
  return { start: start, end: end };
}

// How many frames of an unfolding are shown `elapsedMs` after it started at
// `perSecond` frames a second: the first at once, the last kept.
export function framesShown(elapsedMs, perSecond, frames) {
  const shown = 1 + Math.floor(Math.max(0, elapsedMs) * perSecond / 1000);
  return Math.min(frames, shown);
}

// When an unfolding showing `frames` frames at `perSecond` would have
// started, `nowMs` being now: a new speed goes on from the frame shown.
export function startFor(nowMs, frames, perSecond) {
  return nowMs - (Math.max(frames, 1) - 1) * 1000 / perSecond;
}

// The unfolding's speed as the module times it: frames of `hundredths`
// each, as the tool's GIF has them.
export function speedOfDelay(hundredths) {
  return Math.round(100 / Math.max(hundredths, 1));
}

// The sentence under the picture. `shown`: kind ("live", "generation" or
// "list"), seed, generation, side, the view's length, and the figures of
// the rectangles tried: tried, placed, unplaced and covered (pixels).
export function figuresText(shown) {
  let text;
  if (shown.kind === "list") {
    text = "Showing your list in a " + shown.side + " \u00d7 " + shown.side + " square";
  } else {
    text = "Generation " + shown.generation + (shown.seed === 0 ? "" : " of seed " + shown.seed);
  }
  if (shown.tried < shown.length) {
    text += ", the first " + shown.tried + " of " + shown.length + " rectangles tried";
  }
  const share = (100 * shown.covered / (shown.side * shown.side)).toFixed(1);
  return text + ": " + shown.placed + " placed, " + shown.unplaced + " not placed, "
       + share + " % of the square covered.";
}
