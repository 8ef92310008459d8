// The page's glue: the document, the module (createMorvane, from
// morvane.js) and the clock, put together. What is shown is worked out in
// view.mjs.
import * as calls from "./module.mjs";
import * as views from "./view.mjs";

// The program's timer period.
const kPeriodMs = 1000;
// Where the page's storage keeps lists too long for an address.
const kStoragePrefix = "morvane.list.";
const kStoredLists = 8;

const canvas = document.getElementById("picture");
const context = canvas.getContext("2d");
const message = document.getElementById("message");
const notice = document.getElementById("notice");
const figures = document.getElementById("figures");
const announcer = document.getElementById("announce");
const listText = document.getElementById("list-text");
const listHidden = document.getElementById("list-hidden");
const listSide = document.getElementById("list-side");
const listSheet = document.getElementById("list-sheet");
const listPadding = document.getElementById("list-padding");
const listSheets = document.getElementById("list-sheets");
const misfits = document.getElementById("misfits");
const sheetShown = document.getElementById("sheet-shown");
const speed = document.getElementById("speed");
const buttons = {
  pause: document.getElementById("pause"),
  previous: document.getElementById("previous"),
  next: document.getElementById("next"),
  play: document.getElementById("play"),
  outlines: document.getElementById("outlines"),
  borders: document.getElementById("borders"),
};

let morvane = null;
// What is shown (view.mjs's requestedView), and whether the address holds it
// in its fragment.
let view = null;
let inFragment = false;
let timer = null;
// A play under way: how many frames it has, their speed, when it started
// and the state it ends in; `held` while paused.
let unfolding = null;
// Whether the visitor chose a speed, which then holds for every play.
let speedChosen = false;
// The canvas pixels of the last paint, read in place from the module.
let image = null;
// The list's items as the address or the storage held them when the form
// was last given them: the form keeps what was typed while they are the same.
let formItems = null;

function fail(problem) {
  stopTimer();
  unfolding = null;
  message.textContent = "Morvane stopped: " + problem;
  figures.textContent = "Stopped.";
  setState("stopped");
}

// Keeps the address in step with what the controls changed, so that the
// view can be shared and reloaded as it is.
function rewriteAddress(changes) {
  const values = views.addressParameters(location.search, location.hash).given;
  for (const [name, value] of Object.entries(changes)) {
    if (value === null) {
      values.delete(name);
    } else {
      values.set(name, value);
    }
  }
  const part = views.addressPart(values);
  const address = inFragment ? location.pathname + location.search + "#" + part
                : part === "" ? location.pathname : "?" + part;
  history.replaceState(null, "", address);
}

function backingScale() {
  const wanted = Math.max(1, Math.round(window.devicePixelRatio || 1));
  return Math.min(wanted, morvane._MorvaneMaxScale());
}

// The native renderer's picture, filled in the module and put on the canvas
// in one call.
function paint() {
  const width = morvane._MorvaneWidth();
  const height = morvane._MorvaneHeight();
  const scale = backingScale();
  const at = morvane._MorvanePaint(scale);
  if (at === 0) {
    fail("out of memory.");
    return false;
  }
  if (canvas.width !== width * scale || canvas.height !== height * scale) {
    canvas.width = width * scale;
    canvas.height = height * scale;
  }
  if (canvas.style.width !== width + "px") {
    canvas.style.width = width + "px";
  }
  // The view over the module's memory stays valid until that memory grows.
  if (image === null || image.width !== canvas.width || image.height !== canvas.height
      || image.data.byteOffset !== at || image.data.buffer !== morvane.HEAPU8.buffer) {
    image = new ImageData(new Uint8ClampedArray(morvane.HEAPU8.buffer, at,
                                                canvas.width * canvas.height * 4),
                          canvas.width, canvas.height);
  }
  context.putImageData(image, 0, 0);
  showFigures();
  return true;
}

function showFigures() {
  const shown = {
    kind: view.kind,
    seed: view.seed,
    generation: morvane._MorvaneGeneration(),
    width: morvane._MorvaneWidth(),
    height: morvane._MorvaneHeight(),
    square: view.kind !== "list" || view.job.square,
    sheets: morvane._MorvaneSheets(),
    sheet: view.sheet,
    length: morvane._MorvaneLength(),
    placed: morvane._MorvanePlaced(),
    unplaced: morvane._MorvaneUnplaced(),
    covered: morvane._MorvaneCovered(),
  };
  shown.tried = shown.placed + shown.unplaced;
  canvas.dataset.placed = String(shown.placed);
  canvas.dataset.unplaced = String(shown.unplaced);
  canvas.dataset.covered = String(shown.covered);
  canvas.dataset.step = String(shown.tried);
  if (view.kind === "list") {
    delete canvas.dataset.generation;
  } else {
    canvas.dataset.generation = String(shown.generation);
  }
  const line = views.figuresText(shown);
  // Every second a new string in the text node already there, rather than
  // a new node, as textContent would make.
  const node = figures.firstChild;
  if (node !== null && node.nodeType === Node.TEXT_NODE && node.nextSibling === null) {
    node.data = line;
  } else {
    figures.textContent = line;
  }
}

// Polite, and only on what the visitor did: the live view's figures change
// every second, too often to be read out.
function announce(extra) {
  announcer.textContent = (extra ? extra + " " : "") + figures.textContent;
}

function startTimer() {
  if (timer === null) {
    timer = setInterval(tick, kPeriodMs);
  }
}

function stopTimer() {
  if (timer !== null) {
    clearInterval(timer);
    timer = null;
  }
}

function tick() {
  if (!morvane._MorvaneNext()) {
    fail("out of memory.");
    return;
  }
  paint();
}

function state() {
  return canvas.dataset.state;
}

// Whether ← and → step through the rectangles of the packing shown rather
// than through the generations.
function stepping() {
  const current = state();
  return current === "held" || (current === "fixed" && view.kind === "list");
}

function updateControls() {
  const current = state();
  const inactive = current === "stopped" || current === "refused";
  const browsing = current === "paused"
                || (current === "fixed" && view !== null && view.kind === "generation");
  buttons.pause.disabled = !(current === "live" || current === "paused"
                             || current === "playing" || current === "held");
  buttons.pause.textContent = current === "paused" || current === "held" ? "Resume" : "Pause";
  if (stepping()) {
    const tried = Number(canvas.dataset.step);
    buttons.previous.disabled = tried <= 0;
    buttons.next.disabled = tried >= morvane._MorvaneLength();
  } else {
    const generation = morvane === null ? 0 : morvane._MorvaneGeneration();
    buttons.previous.disabled = !browsing || generation <= 1;
    buttons.next.disabled = !browsing
                         || (current === "fixed" && generation >= views.kMaxGeneration);
  }
  buttons.play.disabled = inactive;
  buttons.play.textContent = current === "playing" || current === "held" ? "Play again"
                           : "Play the packing";
  buttons.outlines.disabled = inactive;
  buttons.outlines.setAttribute("aria-pressed", view !== null && view.outlines ? "true" : "false");
  buttons.borders.disabled = inactive;
  buttons.borders.setAttribute("aria-pressed", view !== null && view.borders ? "true" : "false");
  speed.disabled = current === "stopped";
  const listed = view !== null && view.kind === "list" && !inactive;
  document.getElementById("download-json-item").hidden = !listed;
  document.getElementById("sheet-choice").hidden = !listed || morvane._MorvaneSheets() <= 1;
  sheetShown.disabled = current === "playing" || current === "held";
}

function setState(value) {
  canvas.dataset.state = value;
  updateControls();
}

function togglePause() {
  const current = state();
  if (current === "live") {
    stopTimer();
    notice.textContent = "";
    setState("paused");
    announce("Paused; \u2190 and \u2192 show other generations.");
  } else if (current === "paused") {
    startTimer();
    notice.textContent = "";
    setState("live");
    announce("Resumed.");
  } else if (current === "playing") {
    unfolding.held = true;
    setState("held");
    announce("Paused; \u2190 and \u2192 step one rectangle.");
  } else if (current === "held") {
    resumeUnfolding();
    announce("Playing.");
  }
}

function showGeneration(delta) {
  const current = state();
  if (buttons[delta < 0 ? "previous" : "next"].disabled) {
    return;
  }
  const generation = morvane._MorvaneGeneration() + delta;
  if (!morvane._MorvaneStart(generation, view.seed)) {
    fail("out of memory.");
    return;
  }
  if (!paint()) {
    return;
  }
  if (current === "fixed") {
    view.generation = generation;
    rewriteAddress({ generation: String(generation) });
  }
  updateControls();
  announce("");
}

// One rectangle more or less of the packing shown.
function showStep(delta) {
  if (buttons[delta < 0 ? "previous" : "next"].disabled) {
    return;
  }
  const step = Number(canvas.dataset.step) + delta;
  setModuleView(step);
  if (!paint()) {
    return;
  }
  if (state() === "fixed") {
    view.step = step === morvane._MorvaneLength() ? null : step;
    rewriteAddress({ step: view.step === null ? null : String(step) });
  }
  updateControls();
  announce("");
}

function arrow(delta) {
  if (stepping()) {
    showStep(delta);
  } else {
    showGeneration(delta);
  }
}

function toggleOutlines() {
  if (state() === "stopped" || state() === "refused") {
    return;
  }
  view.outlines = !view.outlines;
  setModuleView(unfolding === null ? stepOf(view) : Number(canvas.dataset.step));
  rewriteAddress({ leaves: view.outlines ? "1" : null });
  if ((unfolding === null || unfolding.held) && paint()) {
    updateControls();
    announce(view.outlines ? "Outlines on." : "Outlines off.");
  }
}

function toggleBorders() {
  if (state() === "stopped" || state() === "refused") {
    return;
  }
  view.borders = !view.borders;
  morvane._MorvaneSetBorders(view.borders ? 1 : 0);
  rewriteAddress({ borders: view.borders ? "1" : null });
  if ((unfolding === null || unfolding.held) && paint()) {
    updateControls();
    announce(view.borders ? "Borders on." : "Borders off.");
  }
}

// The module paints the first `step` rectangles, outlined and bordered as
// the view asks.
function setModuleView(step) {
  morvane._MorvaneSetView(step, view.outlines ? 1 : 0);
  morvane._MorvaneSetBorders(view.borders ? 1 : 0);
}

function stepOf(shown) {
  return shown.step === null ? views.kAllSteps : shown.step;
}

// The tool's GIF's pace for the packing shown.
function defaultSpeed() {
  return Math.max(1, morvane._MorvaneUnfoldSpeed());
}

function playSpeed() {
  return views.wholeNumber(speed.value, 1, views.kFastestSpeed);
}

// Plays the current packing from its first placement to its last, one
// placement a frame at the speed asked for, then holds it; the live view
// stays paused there. Rectangles that were not placed add no frame.
function startUnfolding() {
  const current = state();
  if (current === "stopped" || current === "refused") {
    return;
  }
  stopTimer();
  if (playSpeed() === null) {
    speed.value = String(defaultSpeed());
  }
  const after = current === "fixed" ? "fixed"
              : current === "playing" || current === "held" ? unfolding.after : "paused";
  unfolding = { frames: morvane._MorvanePlacements(), start: performance.now(),
                after: after, held: false, shown: 0 };
  notice.textContent = "";
  setState("playing");
  announce("Playing the packing.");
  // The first frame at once, so that what is shown is always the play's.
  unfold(performance.now());
}

function resumeUnfolding() {
  // On from the step shown, which the arrows may have moved.
  const frame = Math.max(1, morvane._MorvanePlaced());
  unfolding.held = false;
  unfolding.start = views.startFor(performance.now(), frame, playSpeed() || 1);
  unfolding.shown = 0;
  setState("playing");
  unfold(performance.now());
}

function unfold(now) {
  if (unfolding === null || unfolding.held) {
    return;
  }
  if (unfolding.frames === 0) {
    finishUnfolding();
    return;
  }
  const frame = views.framesShown(now - unfolding.start, playSpeed() || 1, unfolding.frames);
  if (frame !== unfolding.shown) {
    unfolding.shown = frame;
    setModuleView(morvane._MorvanePlacementStep(frame));
    if (!paint()) {
      return;
    }
  }
  if (frame < unfolding.frames) {
    requestAnimationFrame(unfold);
  } else {
    finishUnfolding();
  }
}

function finishUnfolding() {
  const after = unfolding.after;
  unfolding = null;
  // What was played stays: the whole packing.
  view.step = null;
  setModuleView(views.kAllSteps);
  rewriteAddress({ step: null });
  if (paint()) {
    setState(after);
    announce("Played.");
  }
}

function changeSpeed() {
  const perSecond = playSpeed();
  if (perSecond === null) {
    return;
  }
  speedChosen = true;
  if (unfolding !== null && !unfolding.held) {
    unfolding.start = views.startFor(performance.now(), Math.max(unfolding.shown, 1), perSecond);
  }
}

// Hands `blob` to the browser as a file called `name`.
function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  // Long enough for the browser to have taken it.
  setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
}

// What a download of the view is called, before its extension.
function downloadName() {
  if (view.kind === "list") {
    return "morvane-list";
  }
  return "morvane-" + (view.seed === 0 ? "" : "seed-" + view.seed + "-")
       + "generation-" + morvane._MorvaneGeneration();
}

// The picture as the tool's --png has it: one pixel per square pixel,
// whatever the screen's ratio.
function downloadPicture(event) {
  event.preventDefault();
  if (state() === "stopped") {
    return;
  }
  const width = morvane._MorvaneWidth();
  const height = morvane._MorvaneHeight();
  const at = morvane._MorvanePaint(1);
  if (at === 0) {
    fail("out of memory.");
    return;
  }
  const copy = new ImageData(new Uint8ClampedArray(
    morvane.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
  // The canvas keeps its own scale.
  if (!paint()) {
    return;
  }
  const scratch = document.createElement("canvas");
  scratch.width = width;
  scratch.height = height;
  scratch.getContext("2d").putImageData(copy, 0, 0);
  const name = downloadName() + (morvane._MorvaneSheets() > 1 && view.sheet > 1
                                 ? "-" + view.sheet : "") + ".png";
  scratch.toBlob(function (blob) {
    if (blob === null) {
      formProblem("The picture could not be made into a PNG file.");
    } else {
      save(blob, name);
    }
  }, "image/png");
}

// The list's JSON, the very bytes of the tool's --json for the list saved
// as morvane-list.txt and packed with the same options.
function downloadJson(event) {
  event.preventDefault();
  if (view.kind !== "list" || state() === "refused" || state() === "stopped") {
    return;
  }
  const length = morvane._MorvaneListJson(stepOf(view), view.outlines ? 1 : 0) >>> 0;
  if (length === calls.outOfMemory(morvane)) {
    fail("out of memory.");
    return;
  }
  const bytes = morvane.HEAPU8.slice(morvane._MorvaneText(), morvane._MorvaneText() + length);
  save(new Blob([bytes], { type: "application/json" }), "morvane-list.json");
}

// The atlas of the sheet shown, made of the images' own pixels, when the
// list is made of images; hidden otherwise.
function showAtlas() {
  const shown = document.getElementById("atlas-view");
  const at = view.kind === "list" && state() !== "refused" ? morvane._MorvaneAtlas() : 0;
  shown.hidden = at === 0;
  if (at === 0) {
    return;
  }
  const atlas = document.getElementById("atlas");
  const width = morvane._MorvaneWidth();
  const height = morvane._MorvaneHeight();
  atlas.width = width;
  atlas.height = height;
  atlas.style.width = width + "px";
  atlas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(
    morvane.HEAPU8.slice(at, at + width * height * 4).buffer), width, height), 0, 0);
}

// The atlas as the tool's --atlas writes it: the images' own pixels, alpha
// and all, in a PNG made by the module.
function downloadAtlas(event) {
  event.preventDefault();
  if (morvane._MorvaneAtlas() === 0) {
    return;
  }
  const length = morvane._MorvaneAtlasPng() >>> 0;
  if (length === 0) {
    formProblem("The atlas could not be made into a PNG file.");
    return;
  }
  const at = morvane._MorvaneText();
  save(new Blob([morvane.HEAPU8.slice(at, at + length)], { type: "image/png" }),
       "morvane-atlas" + (view.sheet > 1 ? "-" + view.sheet : "") + ".png");
}

// The rectangles of the list that found no place, under the picture: the
// first views.kShownMisfits of them, asked of the module one by one.
function showMisfits() {
  misfits.replaceChildren();
  if (view.kind !== "list" || state() === "refused") {
    return;
  }
  const found = calls.misfits(morvane, views.kShownMisfits);
  if (found === null || found.count === 0) {
    return;
  }
  const count = found.count;
  misfits.textContent = count === 1 ? "Not placed on any sheet:"
                      : count.toLocaleString("en") + " rectangles not placed on any sheet:";
  const list = document.createElement("ul");
  for (const text of views.misfitsText(found.first, views.kShownMisfits, count)) {
    const item = document.createElement("li");
    item.textContent = text;
    list.appendChild(item);
  }
  misfits.appendChild(list);
}

function showSheet() {
  const sheet = views.wholeNumber(sheetShown.value, 1, morvane._MorvaneSheets());
  if (sheet === null || view.kind !== "list" || unfolding !== null) {
    return;
  }
  view.sheet = sheet;
  view.step = null;
  morvane._MorvaneShowSheet(sheet - 1);
  setModuleView(views.kAllSteps);
  rewriteAddress({ show: sheet === 1 ? null : String(sheet), step: null });
  if (paint()) {
    showAtlas();
    updateControls();
    announce("");
  }
}

function onKey(event) {
  if (event.altKey || event.ctrlKey || event.metaKey || morvane === null) {
    return;
  }
  const target = event.target;
  if (target.closest && target.closest("input, textarea, select")) {
    return;
  }
  // A focused button takes Space and Enter itself.
  if (target.closest && target.closest("button") && (event.key === " " || event.key === "Enter")) {
    return;
  }
  const actions = {
    " ": togglePause,
    ArrowLeft: function () { arrow(-1); },
    ArrowRight: function () { arrow(1); },
    p: startUnfolding,
    P: startUnfolding,
    o: toggleOutlines,
    O: toggleOutlines,
    b: toggleBorders,
    B: toggleBorders,
  };
  const action = actions[event.key];
  if (action !== undefined) {
    event.preventDefault();
    action();
  }
}

// The forms' message: a sentence, and under it a list of `items` if any.
function formProblem(text, items = []) {
  const shown = document.getElementById("form-message");
  shown.textContent = text;
  if (items.length > 0) {
    const list = document.createElement("ul");
    for (const line of items) {
      const item = document.createElement("li");
      item.textContent = line;
      list.appendChild(item);
    }
    shown.appendChild(list);
  }
}

// Puts `text` in the list's box, and keeps the box out of the page's
// layout while it holds more than views.kLongestListShown lines: laying
// out 100,000 lines takes a browser a second.
function setListText(text) {
  listText.value = text;
  const lines = views.lineCount(text);
  const hidden = lines > views.kLongestListShown;
  listText.hidden = hidden;
  listHidden.hidden = !hidden;
  if (hidden) {
    document.getElementById("list-hidden-text").textContent =
      "The list, " + lines.toLocaleString("en") + " lines, is kept here unshown.";
  }
}

function showListText() {
  listText.hidden = false;
  listHidden.hidden = true;
}

// Keeps `items` in the page's storage and makes room by dropping the oldest
// lists kept; the key, or null when storage refused it.
function storeList(items) {
  const key = views.storageKey(items);
  try {
    const kept = JSON.parse(localStorage.getItem(kStoragePrefix + "keys") || "[]")
      .filter((old) => old !== key);
    kept.push(key);
    while (kept.length > kStoredLists) {
      localStorage.removeItem(kStoragePrefix + kept.shift());
    }
    localStorage.setItem(kStoragePrefix + key, items);
    localStorage.setItem(kStoragePrefix + "keys", JSON.stringify(kept));
  } catch (error) {
    return null;
  }
  return key;
}

function storedList(key) {
  try {
    return localStorage.getItem(kStoragePrefix + key);
  } catch (error) {
    return null;
  }
}

// The form's job, as the address would give it; null, with the form's
// message saying why, when a value is bad.
function formJob() {
  const given = new Map();
  if (listSheet.value.trim() !== "") {
    given.set("sheet", listSheet.value.trim());
  } else {
    given.set("side", listSide.value.trim());
  }
  // As the tool's options: what is left at its default is not given.
  if (listPadding.value.trim() !== "" && listPadding.value.trim() !== "0") {
    given.set("padding", listPadding.value.trim());
  }
  if (listSheets.value.trim() !== "" && listSheets.value.trim() !== "1") {
    given.set("sheets", listSheets.value.trim());
  }
  const problems = [];
  const job = views.requestedJob(given, problems);
  if (problems.length > 0) {
    formProblem("The list was not packed:", problems.map((problem) => problem.replace(/;.*$/, ".")));
    return null;
  }
  return job;
}

function submitList(event) {
  event.preventDefault();
  // A list typed, rather than made of images, has no atlas.
  morvane._MorvaneClearImages();
  const job = formJob();
  if (job === null) {
    return;
  }
  const refused = calls.loadList(morvane, listText.value, job, "\n");
  if (refused !== null) {
    formProblem("The list was not packed:",
                views.listProblemsText(refused.problems, refused.total));
    const first = refused.problems[0];
    if (first.line > 0) {
      const span = views.lineSpan(listText.value, first.line);
      showListText();
      listText.focus();
      listText.setSelectionRange(span.start, span.end);
    }
    return;
  }
  formProblem("");
  const part = packedAddress(job);
  if (part === null) {
    formProblem("The list is too long for an address, and the page's storage "
                + "refused to keep it.");
    return;
  }
  showPacked(part, job);
}

// The address of the list just packed as `job`: its items in the address
// when they fit there; otherwise in the page's storage, one item a line, as
// names may hold commas, and its key in the address. Null when neither can
// hold it (a name that no list can hold, or storage refused it).
function packedAddress(job) {
  const items = calls.listItems(morvane, ",");
  const options = views.jobParameters(job);
  const part = items === null ? null
             : views.addressPart(new Map([["rects", items], ...options]));
  if (part !== null && location.pathname.length + part.length + 1 <= views.kLongestAddress) {
    formItems = items;
    return part;
  }
  const lines = calls.listItems(morvane, "\n");
  const key = lines === null ? null : storeList(lines);
  if (key === null) {
    return null;
  }
  formItems = lines;
  return views.addressPart(new Map([["list", key], ...options]));
}

// Shows the list the module has just packed as `job`, under a new address
// of the page's own (`part`), without reading the list again.
function showPacked(part, job) {
  history.pushState(null, "", location.pathname + "#" + part);
  showAddress(job);
}

// The files of a dropped folder, each with its path inside it, in the
// order of their names.
async function folderFiles(entry, prefix, found) {
  const reader = entry.createReader();
  const entries = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) {
      break;
    }
    entries.push(...batch);
  }
  for (const child of entries) {
    if (child.isDirectory) {
      await folderFiles(child, prefix + child.name + "/", found);
    } else if (calls.isImageName(morvane, child.name)) {
      const file = await new Promise((resolve, reject) => child.file(resolve, reject));
      found.push({ name: prefix + child.name, file: file });
    }
  }
  return found;
}

// Packs `images` ({name, file}) as the tool's --images packs them: the
// module reads each (its size, and its pixels for the atlas) and makes the
// list of their sizes and names itself. Every file it cannot read is named
// once, with why.
async function packImages(images) {
  formProblem("Reading " + images.length.toLocaleString("en") + " images\u2026");
  const job = formJob();
  if (job === null) {
    return;
  }
  const unread = [];
  morvane._MorvaneClearImages();
  for (const image of images) {
    const why = calls.addImage(morvane, image.name,
                               new Uint8Array(await image.file.arrayBuffer()));
    if (why !== null) {
      unread.push({ line: 0, problem: image.name + ": " + why });
    }
  }
  if (unread.length > 0) {
    morvane._MorvaneClearImages();
    formProblem("These files were not read:",
                views.listProblemsText(unread, unread.length)
                  .map((line) => line.replace(/^line 0: /, "")));
    return;
  }
  const refused = calls.packImages(morvane, job);
  if (refused !== null) {
    morvane._MorvaneClearImages();
    formProblem("The images were not packed:",
                refused.problems.map((problem) => problem.problem + "."));
    return;
  }
  formProblem("");
  // The list in the address when its names can be written there; the
  // images themselves stay in this page alone.
  const part = packedAddress(job);
  if (part === null) {
    formProblem("The images are packed, but neither the address nor the list above can "
                + "hold them: a name holds \u201c#\u201d, or blanks at an end, or the "
                + "page's storage refused the list.");
    showPacked(views.addressPart(views.jobParameters(job)), job);
    return;
  }
  setListText(calls.listItems(morvane, "\n") + "\n");
  showPacked(part, job);
}

function chooseImages() {
  const picked = Array.from(document.getElementById("list-images").files);
  packImages(picked.map((file) => ({ name: file.webkitRelativePath || file.name, file: file })));
}

async function dropImages(event) {
  event.preventDefault();
  const images = [];
  const folders = [];
  for (const item of Array.from(event.dataTransfer.items)) {
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry !== null && entry.isDirectory) {
      folders.push(entry);
    } else if (item.kind === "file") {
      const file = item.getAsFile();
      images.push({ name: file.name, file: file });
    }
  }
  // A folder's images are named by their paths inside it, in name order.
  for (const folder of folders) {
    const found = await folderFiles(folder, "", []);
    found.sort((a, b) => views.byteOrder(a.name, b.name));
    images.push(...found);
  }
  packImages(images);
}

function submitSeed(event) {
  event.preventDefault();
  const seed = views.wholeNumber(document.getElementById("seed-value").value, 0, views.kMaxSeed);
  const generationText = document.getElementById("seed-generation").value;
  const generation = generationText === "" ? null
                   : views.wholeNumber(generationText, 1, views.kMaxGeneration);
  if (seed === null || generation === null && generationText !== "") {
    formProblem(seed === null ? "The seed must be a whole number from 0 to "
                                + views.kMaxSeed + "."
                : "The generation must be a whole number from 1 to "
                  + views.kMaxGeneration + ".");
    return;
  }
  const values = new Map([["seed", String(seed)]]);
  if (generation !== null) {
    values.set("generation", String(generation));
  }
  location.assign(location.pathname + "?" + views.addressPart(values));
}

// The list view: the list packed, or its message and the square empty. A
// list in the address has its items separated by commas; one kept in
// storage, one a line.
function showList(problems) {
  let items = view.list;
  let separator = ",";
  if (items === null) {
    items = storedList(view.listKey);
    separator = "\n";
    if (items === null) {
      problems.push("list: this browser keeps no list " + views.quoted(view.listKey)
                    + "; a list too long for an address is kept only where it was packed.");
    }
  }
  const refused = items === null ? null : calls.loadList(morvane, items, view.job, separator);
  if (items !== null && refused === null) {
    // The form shows what is packed, ready to be changed and packed again.
    if (formItems !== items) {
      setListText(separator === "\n" ? items : items.replaceAll(separator, "\n"));
      formItems = items;
    }
    showPackedList(problems);
    return true;
  }
  if (refused !== null) {
    const first = refused.problems[0];
    problems.push((separator === "," ? "rects: item " : "list: line ") + first.line + ": "
                  + first.problem
                  + (refused.total > 1 ? " (and " + (refused.total - 1) + " more)" : "")
                  + "; nothing packed.");
  }
  if (!morvane._MorvaneClearList(view.job.width, view.job.height)) {
    fail("out of memory.");
    return false;
  }
  return false;
}

// The form and the sheet shown for the list the module holds packed.
function showPackedList(problems) {
  listSide.value = view.job.autoSide ? "auto" : view.job.square ? String(view.job.width) : "";
  listSheet.value = view.job.square ? "" : view.job.width + "x" + view.job.height;
  listPadding.value = String(view.job.padding);
  listSheets.value = view.job.sheets === 0 ? "all" : String(view.job.sheets);
  if (view.sheet > morvane._MorvaneSheets()) {
    problems.push("show must be a sheet from 1 to " + morvane._MorvaneSheets()
                  + ", not " + views.quoted(String(view.sheet)) + "; showing sheet 1.");
    view.sheet = 1;
  }
  morvane._MorvaneShowSheet(view.sheet - 1);
  sheetShown.max = String(morvane._MorvaneSheets());
  sheetShown.value = String(view.sheet);
}

// Shows the view the address asks for; with `packedJob`, the list that the
// module has just packed so, which the address may not hold.
function showAddress(packedJob = null) {
  stopTimer();
  unfolding = null;
  const problems = [];
  const address = views.addressParameters(location.search, location.hash);
  inFragment = address.inFragment;
  view = views.requestedView(address.given, problems);
  if (packedJob !== null) {
    Object.assign(view, { kind: "list", job: packedJob, side: packedJob.width, sheet: 1 });
  }
  let refused = false;
  if (view.kind === "list") {
    if (packedJob === null) {
      refused = !showList(problems);
    } else {
      showPackedList(problems);
    }
    if (state() === "stopped") {
      return;
    }
  } else if (!morvane._MorvaneStart(view.generation, view.seed)) {
    fail("out of memory.");
    return;
  }
  if (!refused) {
    const step = views.numberParameter(address.given, "step", 0, morvane._MorvaneLength(),
                                       "showing the whole packing.", problems);
    if (step !== null) {
      view.step = step;
    }
  }
  setModuleView(stepOf(view));
  message.textContent = problems.join(" ");
  if (!paint()) {
    return;
  }
  if (!speedChosen) {
    speed.value = String(defaultSpeed());
  }
  showMisfits();
  if (refused) {
    document.getElementById("atlas-view").hidden = true;
    setState("refused");
    return;
  }
  if (view.kind !== "live") {
    setState("fixed");
    showAtlas();
    return;
  }
  document.getElementById("atlas-view").hidden = true;
  if (window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches) {
    notice.textContent = "Paused, as your system asks for reduced motion: "
                       + "press Space or Resume to play.";
    setState("paused");
    announce(notice.textContent);
    return;
  }
  setState("live");
  startTimer();
}

function run(module) {
  morvane = module;
  views.useRules(calls.rules(morvane));
  for (const [name, action] of [["pause", togglePause], ["play", startUnfolding],
                                ["outlines", toggleOutlines], ["borders", toggleBorders]]) {
    buttons[name].addEventListener("click", action);
  }
  document.getElementById("download-picture").addEventListener("click", downloadPicture);
  document.getElementById("download-json").addEventListener("click", downloadJson);
  document.getElementById("download-atlas").addEventListener("click", downloadAtlas);
  sheetShown.addEventListener("change", showSheet);
  buttons.previous.addEventListener("click", function () { arrow(-1); });
  buttons.next.addEventListener("click", function () { arrow(1); });
  speed.addEventListener("input", changeSpeed);
  document.addEventListener("keydown", onKey);
  document.getElementById("list-form").addEventListener("submit", submitList);
  document.getElementById("seed-form").addEventListener("submit", submitSeed);
  document.getElementById("list-images").addEventListener("change", chooseImages);
  document.getElementById("list-show").addEventListener("click", showListText);
  document.addEventListener("dragover", function (event) { event.preventDefault(); });
  document.addEventListener("drop", dropImages);
  window.addEventListener("hashchange", function () { showAddress(); });
  // A window moved to another screen, or zoomed, gets a backing store to match.
  window.addEventListener("resize", function () {
    if (state() !== "stopped" && canvas.width !== morvane._MorvaneWidth() * backingScale()) {
      paint();
    }
  });
  showAddress();
}

export function start() {
  if (typeof createMorvane !== "function") {
    fail("morvane.js could not be loaded.");
    return;
  }
  createMorvane({ onAbort: function (what) { fail(String(what)); } })
    .then(run)
    .catch(function (error) { fail(String(error)); });
}
