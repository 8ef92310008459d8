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

// The options `given` (a Map of names and values) in the text buffer, each
// name and value ended by a zero byte.
function putOptions(morvane, given) {
  const parts = [];
  for (const [name, value] of given) {
    parts.push(encoder.encode(name), new Uint8Array(1), encoder.encode(value), new Uint8Array(1));
  }
  return putBytes(morvane, ...parts);
}

// What the module's calls that give a length give instead: unsigned, as
// every length is read.
export function outOfMemory(morvane) {
  return morvane._MorvaneItemsOutOfMemory() >>> 0;
}

function itemsFailed(morvane, length) {
  return length === outOfMemory(morvane) || length === morvane._MorvaneItemsNameNotWritable() >>> 0;
}

// The tool's list options the page takes, in the order an address writes
// them: {name, isSwitch}.
function pageOptions(morvane) {
  const length = morvane._MorvanePageOptions() >>> 0;
  return moduleText(morvane, morvane._MorvaneText(), length).split("\n")
    .filter((line) => line !== "").map(function (line) {
      const [name, kind] = line.split("\t");
      return { name: name, isSwitch: kind === "switch" };
    });
}

// The rules the page follows as the tool does, from the module: the limits,
// the side by default, the shown counts, the list options it takes
// (`options`), and the syntax of numbers and sizes. `wholeNumber(text,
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
    options: pageOptions(morvane),
    wholeNumber(text, least, most) {
      if (!putText(morvane, text)) {
        return null;
      }
      const value = morvane._MorvaneWholeNumber(least, most);
      return value < 0 ? null : value;
    },
    // Why the tool would refuse the list options in `given` (a Map of the
    // address's names and values) for a list, or with `images` for images,
    // said as the tool says it; null when nothing refuses them.
    jobProblem(given, images = false) {
      if (!putOptions(morvane, given)) {
        return null;
      }
      const length = morvane._MorvaneJobProblem(images ? 1 : 0) >>> 0;
      return length === 0 || length === outOfMemory(morvane) ? null
           : moduleText(morvane, morvane._MorvaneText(), length);
    },
    // Why sheet `show` is none of the `sheets` packed, said as the tool
    // says it; null when it is one of them.
    showProblem(show, sheets) {
      const length = morvane._MorvaneShowProblem(show, sheets) >>> 0;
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

// The module packs the next list, or with `images` the next images, as
// `job` (view.mjs's requestedJob) says; null, or why it cannot (as
// problems() gives it).
function setJob(morvane, job, images) {
  if (!putOptions(morvane, job.given)) {
    return kOutOfMemory;
  }
  return morvane._MorvaneSetJob(images ? 1 : 0) ? null : problems(morvane);
}

// Packs `text`, a list whose items are parted by `separator`, as `job`
// (view.mjs's requestedJob) says; null when it is now the view, or why not
// (as problems() gives it).
export function loadList(morvane, text, job, separator) {
  const refused = setJob(morvane, job, false);
  if (refused !== null) {
    return refused;
  }
  if (!putText(morvane, text)) {
    return kOutOfMemory;
  }
  if (morvane._MorvaneLoadList(separator.charCodeAt(0))) {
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

// The atlas the module last made (MorvaneAtlas) as a PNG file, a
// Uint8Array; null when it could not be made. Its image data is compressed
// by the browser's own deflate where it lends one (CompressionStream): the
// module makes the data and then the file around the stream, the tool's
// file where the stream is zlib's. Elsewhere the module's stb compresses,
// to a larger file of the same pixels.
export async function atlasPng(morvane) {
  const width = morvane._MorvaneWidth();
  const height = morvane._MorvaneHeight();
  if (typeof CompressionStream !== "function") {
    return moduleBytes(morvane, morvane._MorvaneAtlasPng() >>> 0);
  }
  const data = moduleBytes(morvane, morvane._MorvaneAtlasImageData() >>> 0);
  if (data === null) {
    return null;
  }
  let stream = null;
  try {
    stream = new Uint8Array(await new Response(
      new Blob([data]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer());
  } catch (error) {
    return null;
  }
  if (!putBytes(morvane, stream)) {
    return null;
  }
  return moduleBytes(morvane, morvane._MorvanePngOfStream(width, height) >>> 0);
}

// A copy of the first `length` bytes of the module's text buffer, which
// stays whole while the module's memory grows; null for none.
function moduleBytes(morvane, length) {
  const at = morvane._MorvaneText();
  return length === 0 ? null : morvane.HEAPU8.slice(at, at + length);
}

// Whether a folder's file called `name` is taken for an image, as the
// tool's --images takes it.
export function isImageName(morvane, name) {
  return putText(morvane, name) && morvane._MorvaneIsImageName() === 1;
}

// Reads the image file `bytes` (a Uint8Array) as the next of the images,
// found at `inside` in the folder `folder` ("" for a file given alone);
// null, or why it was not read.
export function addImage(morvane, folder, inside, bytes) {
  const inFolder = encoder.encode(folder);
  const path = encoder.encode(inside);
  if (!putBytes(morvane, inFolder, path, bytes)) {
    return "out of memory";
  }
  return morvane._MorvaneAddImage(inFolder.length, path.length) ? null
       : problems(morvane).problems[0].problem;
}

// The line that names the images packed whose colour profile the atlas
// does not apply, as the tool says it; null when none carries one.
export function colourProfiles(morvane) {
  const length = morvane._MorvaneColourProfiles() >>> 0;
  return length === 0 || length === outOfMemory(morvane) ? null
       : moduleText(morvane, morvane._MorvaneText(), length);
}

// Packs the images read as `job` says, as the tool's --images lists them;
// null when they are now the view, or why not (as problems() gives it).
export function packImages(morvane, job) {
  const refused = setJob(morvane, job, true);
  if (refused !== null) {
    return refused;
  }
  return morvane._MorvanePackImages() ? null : problems(morvane);
}

// The images' atlas data for the sheet shown, as the tool's --data writes
// it: {name, bytes}; or {problem} when it is not made, null when there is
// none (no images shown).
export function atlasData(morvane) {
  const length = morvane._MorvaneAtlasData() >>> 0;
  if (length === outOfMemory(morvane)) {
    return { problem: "out of memory" };
  }
  if (length === 0) {
    const refused = problems(morvane).problems;
    return refused.length > 0 ? { problem: refused[0].problem } : null;
  }
  const at = morvane._MorvaneText();
  const bytes = morvane.HEAPU8.slice(at, at + length);
  const name = atlasDataName(morvane);
  return name === null ? { problem: "out of memory" } : { name: name, bytes: bytes };
}

// The name of the images' atlas data file for the sheet shown, as the
// tool names the files of its sheets; null when memory ran out.
export function atlasDataName(morvane) {
  const length = morvane._MorvaneAtlasDataName() >>> 0;
  return length === outOfMemory(morvane) ? null
       : moduleText(morvane, morvane._MorvaneText(), length);
}
