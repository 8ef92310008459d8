// The WebAssembly module's calls that pass text and bytes through its
// memory, and the rules it knows: no document, so that Node tests it with
// the module itself.

// The module's text at `at`, `length` bytes long, as UTF-8.
const decoder = new TextDecoder();
const encoder = new TextEncoder();

export function moduleText(morvane, at, length) {
  return decoder.decode(morvane.HEAPU8.subarray(at, at + length));
}

// Puts `parts` (byte arrays, one after another) in the module's text
// buffer; false when memory ran out.
function putBytes(morvane, ...parts) {
  const length = parts.reduce((sum, part) => sum + part.length, 0);
  const at = morvane._MorvaneTextBuffer(length);
  if (at === 0) {
    return false;
  }
  let offset = at;
  for (const part of parts) {
    morvane.HEAPU8.set(part, offset);
    offset += part.length;
  }
  return true;
}

function putText(morvane, text) {
  return putBytes(morvane, encoder.encode(text));
}

// What the module's calls that give a length give instead: unsigned, as
// every length is read.
export function outOfMemory(morvane) {
  return morvane._MorvaneItemsOutOfMemory() >>> 0;
}

function itemsFailed(morvane, length) {
  return length === outOfMemory(morvane) || length === morvane._MorvaneItemsNameNotWritable() >>> 0;
}

// The rules the page follows as the tool does, from the module: the limits,
// the side by default, the shown counts, and the syntax of numbers and
// sizes. `wholeNumber(text,
// least, most)` gives the number or null; `size(text, most)` gives
// {width, height} or null.
export function rules(morvane) {
  return {
    maxSide: morvane._MorvaneMaxPageSide(),
    defaultSide: morvane._MorvaneDefaultSide(),
    maxGeneration: morvane._MorvaneMaxGeneration(),
    maxSeed: morvane._MorvaneLargestSeed() >>> 0,
    maxSheets: morvane._MorvaneMaxSheets(),
    shownProblems: morvane._MorvaneShownProblems(),
    allSteps: morvane._MorvaneAllSteps() >>> 0,
    wholeNumber(text, least, most) {
      if (!putText(morvane, text)) {
        return null;
      }
      const value = morvane._MorvaneWholeNumber(least, most);
      return value < 0 ? null : value;
    },
    // The first pair of list options in `given` (a Map of names and values)
    // that do not go together, said as the tool says it; null when none.
    listConflict(given) {
      const parts = [];
      for (const [name, value] of given) {
        parts.push(encoder.encode(name), new Uint8Array(1), encoder.encode(value),
                   new Uint8Array(1));
      }
      if (!putBytes(morvane, ...parts)) {
        return null;
      }
      const length = morvane._MorvaneListConflict() >>> 0;
      return length === 0 || length === outOfMemory(morvane) ? null
           : moduleText(morvane, morvane._MorvaneText(), length);
    },
    size(text, most) {
      if (!putText(morvane, text) || !morvane._MorvaneReadSize(most)) {
        return null;
      }
      return { width: morvane._MorvaneSizeWidth(), height: morvane._MorvaneSizeHeight() };
    },
  };
}

// Why the module refused what it was last given: the bad lines ({line,
// problem}, the first of them; line 0 for the whole) and how many there are.
export function problems(morvane) {
  // One bad line a row: its number, a tab, what is wrong.
  const rows = moduleText(morvane, morvane._MorvaneProblem(), morvane._MorvaneProblemLength());
  const found = rows.split("\n").filter((row) => row !== "").map(function (row) {
    const tab = row.indexOf("\t");
    return { line: Number(row.slice(0, tab)), problem: row.slice(tab + 1) };
  });
  return { problems: found, total: morvane._MorvaneProblemTotal() };
}

const kOutOfMemory = { problems: [{ line: 0, problem: "out of memory" }], total: 1 };

function setJob(morvane, job) {
  return morvane._MorvaneSetJob(job.width, job.height, job.square ? 1 : 0, job.autoSide ? 1 : 0,
                                job.padding, job.sheets);
}

// Packs `text`, a list whose items are parted by `separator`, as `job`
// (view.mjs's requestedJob) says; null when it is now the view, or why not
// (as problems() gives it).
export function loadList(morvane, text, job, separator) {
  if (!putText(morvane, text)) {
    return kOutOfMemory;
  }
  if (setJob(morvane, job) && morvane._MorvaneLoadList(separator.charCodeAt(0))) {
    return null;
  }
  return problems(morvane);
}

// The loaded list, its items parted by `separator`; null when a name would
// not read back as itself, or when memory ran out.
export function listItems(morvane, separator) {
  const length = morvane._MorvaneListItems(separator.charCodeAt(0)) >>> 0;
  return itemsFailed(morvane, length) ? null
       : moduleText(morvane, morvane._MorvaneText(), length);
}

// The rectangles of the list shown that found no place: how many, and the
// first `most` of them ({line, name, width, height}); null when memory ran
// out.
export function misfits(morvane, most) {
  const count = morvane._MorvaneMisfitCount() >>> 0;
  if (count === outOfMemory(morvane)) {
    return null;
  }
  const first = [];
  for (let i = 0; i < Math.min(count, most); ++i) {
    const length = morvane._MorvaneMisfitName(i) >>> 0;
    first.push({ line: morvane._MorvaneMisfitLine(i) >>> 0,
                 name: itemsFailed(morvane, length) ? ""
                     : moduleText(morvane, morvane._MorvaneText(), length),
                 width: morvane._MorvaneMisfitWidth(i) >>> 0,
                 height: morvane._MorvaneMisfitHeight(i) >>> 0 });
  }
  return { count: count, first: first };
}

// Whether a folder's file called `name` is taken for an image, as the
// tool's --images takes it.
export function isImageName(morvane, name) {
  return putText(morvane, name) && morvane._MorvaneIsImageName() === 1;
}

// Reads the image file `bytes` (a Uint8Array) as the next of the images,
// named `name`; null, or why it was not read.
export function addImage(morvane, name, bytes) {
  const named = encoder.encode(name);
  if (!putBytes(morvane, named, bytes)) {
    return "out of memory";
  }
  return morvane._MorvaneAddImage(named.length) ? null : problems(morvane).problems[0].problem;
}

// Packs the images read as `job` says, as the tool's --images lists them;
// null when they are now the view, or why not (as problems() gives it).
export function packImages(morvane, job) {
  if (setJob(morvane, job) && morvane._MorvanePackImages()) {
    return null;
  }
  return problems(morvane);
}
