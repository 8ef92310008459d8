// What the page shows, worked out from the address, the module's figures and
// the clock: no document, so that Node tests it as it stands. The rules it
// shares with the tool are the module's (module.mjs's rules()), given to
// useRules before anything else is asked.

// The highest generation; the highest seed (every 32-bit state of the
// random source is a seed of its own); the largest side the page shows and
// the side of a list's square by default;
// the most sheets; MorvaneSetView's "every rectangle"; how many bad lines a
// list's message lists. All the module's.
export let kMaxGeneration = 0;
export let kMaxSeed = 0;
export let kMaxSide = 0;
export let kDefaultSide = 0;
export let kMaxSheets = 0;
export let kAllSteps = 0;
export let kListedProblems = 0;
let rules = null;

export function useRules(given) {
  rules = given;
  kMaxGeneration = given.maxGeneration;
  kMaxSeed = given.maxSeed;
  kMaxSide = given.maxSide;
  kDefaultSide = given.defaultSide;
  kMaxSheets = given.maxSheets;
  kAllSteps = given.allSteps;
  kListedProblems = given.shownProblems;
}

// How much of a bad value a message quotes.
export const kQuotedChars = 40;
// The most lines the list's box shows at once; a longer list waits there
// unshown until the visitor asks for it.
export const kLongestListShown = 5000;
// How many misfits the list under the picture names.
export const kShownMisfits = 100;
// Chromium takes addresses of up to 2 MiB; a longer list waits in the
// page's storage, and the address carries its key.
export const kLongestAddress = 2000000;
// The most rectangles a second the speed control offers.
export const kFastestSpeed = 100000;

// `count` with a comma between each group of three digits, as English
// writes it; what toLocaleString("en") gives, without the 10 ms its first
// call takes to load the locale's data.
export function grouped(count) {
  return String(count).replace(/\B(?=(\d{3})+$)/g, ",");
}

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
       + grouped(characters.length) + " characters)";
}

// `text` as a whole number from `lowest` to `highest`, as the tool reads
// its options' numbers; null when it is none.
export function wholeNumber(text, lowest, highest) {
  return rules.wholeNumber(text, lowest, highest);
}

// Why sheet `show` is none of the `sheets` packed, as the tool's --show
// says it; null when it is one of them.
export function showProblem(show, sheets) {
  return rules.showProblem(show, sheets);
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
    asked.job = requestedJob(given, problems);
    asked.side = asked.job.width;
    asked.sheet = numberParameter(given, "show", 1, kMaxSheets, "showing sheet 1.", problems)
               || 1;
  }
  asked.outlines = switchParameter(given, "leaves", "showing no outlines.", problems);
  asked.borders = switchParameter(given, "borders", "showing no borders.", problems);
  return asked;
}

// The list options that the page reads itself, forgiving a bad value; the
// module's rules name the others, which are its to read.
const kPackingOptions = ["side", "sheet", "padding", "sheets"];

function furtherOptions() {
  return rules.options.filter((option) => !kPackingOptions.includes(option.name));
}

// How a list is to be packed, as the layout tool's --side S|auto, --sheet
// WxH, --padding P and --sheets N|all say: `side`, `sheet`, `padding` and
// `sheets`; and its further options (`options`, a Map of the values given
// and of the switches on, as "1", that the module names). Every value of
// the first four not to honour adds a problem, and the job goes on without
// it; what the tool refuses (a further option's value, or options that do
// not go together) adds a problem, as the tool says it, and marks the job
// `refused`: nothing is packed, as the tool packs nothing. `images`: the
// job packs images, whose options only they take. `given`, the options as
// the module takes them.
export function requestedJob(given, problems, images = false) {
  const job = { width: kDefaultSide, height: kDefaultSide, square: true, autoSide: false,
                padding: 0, sheets: 1, refused: false, options: new Map(), given: new Map() };
  if (given.get("side") === "auto") {
    job.autoSide = true;
    job.given.set("side", "auto");
  } else {
    const side = given.has("side") ? wholeNumber(given.get("side"), 1, kMaxSide) : null;
    if (side !== null) {
      job.width = job.height = side;
      job.given.set("side", String(side));
    } else if (given.has("side")) {
      problems.push("side must be a whole number from 1 to " + kMaxSide + " or auto, not "
                    + quoted(given.get("side")) + "; packing into " + kDefaultSide + ".");
    }
  }
  if (given.has("sheet")) {
    const size = rules.size(given.get("sheet"), kMaxSide);
    if (size === null) {
      problems.push("sheet must be WxH, each from 1 to " + kMaxSide + ", not "
                    + quoted(given.get("sheet")) + "; packing into " + kDefaultSide + ".");
    } else {
      job.width = size.width;
      job.height = size.height;
      job.square = false;
      job.given.set("sheet", size.width + "x" + size.height);
    }
  }
  const padding = numberParameter(given, "padding", 0, kMaxSide, "packing without.", problems);
  if (padding !== null) {
    job.padding = padding;
    job.given.set("padding", String(padding));
  }
  if (given.has("sheets")) {
    if (given.get("sheets") === "all") {
      job.sheets = 0;
      job.given.set("sheets", "all");
    } else {
      const sheets = wholeNumber(given.get("sheets"), 1, kMaxSheets);
      if (sheets === null) {
        problems.push("sheets must be a whole number from 1 to " + kMaxSheets + " or all, not "
                      + quoted(given.get("sheets")) + "; packing onto one.");
      } else {
        job.sheets = sheets;
        job.given.set("sheets", String(sheets));
      }
    }
  }
  for (const { name, isSwitch } of furtherOptions()) {
    if (isSwitch ? switchParameter(given, name, "packing without.", problems)
                 : given.has(name)) {
      job.options.set(name, isSwitch ? "1" : given.get(name));
    }
  }
  for (const [name, value] of job.options) {
    job.given.set(name, value);
  }
  const refused = rules.jobProblem(job.given, images);
  if (refused !== null) {
    problems.push(refused + "; nothing packed.");
    job.refused = true;
  }
  return job;
}

// The job's parameters as an address writes them: only what differs from
// one 512 x 512 square, and the side unless an automatic size is asked.
export function jobParameters(job) {
  const values = new Map();
  if (job.autoSide) {
    values.set("side", "auto");
  } else if (!job.square) {
    values.set("sheet", job.width + "x" + job.height);
  } else if (job.given.has("side") || !job.options.has("size")) {
    values.set("side", String(job.width));
  }
  if (job.padding !== 0) {
    values.set("padding", String(job.padding));
  }
  if (job.sheets !== 1) {
    values.set("sheets", job.sheets === 0 ? "all" : String(job.sheets));
  }
  for (const { name } of furtherOptions()) {
    if (job.options.has(name)) {
      values.set(name, job.options.get(name));
    }
  }
  return values;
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

// One of a list's problems ({line, problem}), after the `unit` of its line
// ("line 3: ..."); a problem of the whole list (line 0) as it stands.
export function listProblemText(problem, unit = "line") {
  return (problem.line === 0 ? "" : unit + " " + problem.line + ": ") + problem.problem;
}

// The list's message: each bad line with its number, the first
// kListedProblems of them, then how many more `things` (one, many) there are.
export function listProblemsText(problems, total, things = ["bad line", "bad lines"]) {
  const lines = problems.slice(0, kListedProblems).map((problem) => listProblemText(problem));
  const more = total - lines.length;
  if (more > 0) {
    lines.push("and " + grouped(more) + " more " + things[more === 1 ? 0 : 1] + ".");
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

// The sentence under the picture. `shown`: kind ("live", "generation" or
// "list"), seed, generation, side, the view's length, and the figures of
// the rectangles tried: tried, placed, unplaced and covered (pixels).
export function figuresText(shown) {
  let text;
  const width = shown.width !== undefined ? shown.width : shown.side;
  const height = shown.height !== undefined ? shown.height : shown.side;
  if (shown.kind === "list") {
    const shape = width + " \u00d7 " + height + (shown.square === false ? " sheet" : " square");
    text = shown.sheets > 1 ? "Showing sheet " + shown.sheet + " of " + shown.sheets
                              + " of your list, " + shape
                            : "Showing your list in a " + shape;
  } else {
    text = "Generation " + shown.generation + (shown.seed === 0 ? "" : " of seed " + shown.seed);
  }
  if (shown.tried < shown.length) {
    text += ", the first " + shown.tried + " of " + shown.length + " rectangles tried";
  }
  const share = (100 * shown.covered / (width * height)).toFixed(1);
  return text + ": " + shown.placed + " placed, " + shown.unplaced + " not placed, "
       + share + " % of the " + (shown.square === false ? "sheet" : "square") + " covered.";
}

// The misfits' list under the picture: each rectangle that found no place
// ({line, name, width, height}), the first `most` of them, then how many
// more of the `total` there are.
export function misfitsText(misfits, most = kShownMisfits, total = misfits.length) {
  const lines = misfits.slice(0, most).map((misfit) =>
    "line " + misfit.line + (misfit.name === "" ? "" : ", " + misfit.name) + ": "
    + misfit.width + " \u00d7 " + misfit.height);
  const shown = Math.min(misfits.length, most);
  if (total > shown) {
    lines.push("and " + grouped(total - shown) + " more.");
  }
  return lines;
}

// The lines of `text` whose items are parted by `separator`, one a line
// as a text box shows them: one more than its separators, none counted
// for a separator that ends the last.
export function lineCount(text, separator = "\n") {
  let lines = 0;
  for (let at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + 1)) {
    ++lines;
  }
  return text === "" || text.endsWith(separator) ? lines : lines + 1;
}
