// The page's glue: the document, the module (createMorvane, from
// morvane.js) and the clock, put together. What is shown is worked out in
// view.mjs.
import { startDownloads } from "./downloads.mjs";
import * as forms from "./forms.mjs";
import { startImages } from "./images.mjs";
import * as calls from "./module.mjs";
import * as play from "./play.mjs";
import * as views from "./view.mjs";

// The program's timer period.
const kPeriodMs = 1000;

const canvas = document.getElementById("picture");
const context = canvas.getContext("2d");
const message = document.getElementById("message");
const notice = document.getElementById("notice");
const figures = document.getElementById("figures");
const announcer = document.getElementById("announce");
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
// The canvas pixels of the last paint, read in place from the module.
let image = null;

function fail(problem) {
  stopTimer();
  play.stop();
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
    play.hold();
    announce("Paused; \u2190 and \u2192 step one rectangle.");
  } else if (current === "held") {
    play.resume();
    announce("Playing.");
  }
}

// Stops the live view, as Pause does, while a refused list's message is read.
function holdLive() {
  if (state() === "live") {
    stopTimer();
    notice.textContent = "";
    setState("paused");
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
  setModuleView(play.playing() ? Number(canvas.dataset.step) : stepOf(view));
  rewriteAddress({ leaves: view.outlines ? "1" : null });
  if (!play.moving() && paint()) {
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
  if (!play.moving() && paint()) {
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
  // Which file it is: one a sheet, in most formats.
  document.getElementById("download-data").textContent =
    "Download the atlas data (" + (calls.atlasDataName(morvane) || "") + ")";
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
                      : views.grouped(count) + " rectangles not placed on any sheet:";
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
  if (sheet === null || view.kind !== "list" || play.playing()) {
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
    p: play.start,
    P: play.start,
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

// Shows the list the module has just packed as `job`, under a new address
// of the page's own (`part`), without reading the list again.
function showPacked(part, job) {
  history.pushState(null, "", location.pathname + "#" + part);
  showAddress(job);
}

// The list view: the list packed, or its message and the square empty. A
// list in the address has its items separated by commas; one kept in
// storage, one a line.
function showList(problems) {
  let items = view.list;
  let separator = ",";
  if (view.job.refused) {
    items = null;
  } else if (items === null) {
    items = forms.storedList(view.listKey);
    separator = "\n";
    if (items === null) {
      problems.push("list: this browser keeps no list " + views.quoted(view.listKey)
                    + "; a list too long for an address is kept only where it was packed.");
    }
  }
  const refused = items === null ? null : calls.loadList(morvane, items, view.job, separator);
  if (items !== null && refused === null) {
    // The form shows what is packed, ready to be changed and packed again.
    forms.showListJob(items, separator, view.job);
    showSheetOf(problems);
    return true;
  }
  if (refused !== null) {
    const first = refused.problems[0];
    problems.push((separator === "," ? "rects: " : "list: ")
                  + views.listProblemText(first, separator === "," ? "item" : "line")
                  + (refused.total > 1 ? " (and " + (refused.total - 1) + " more)" : "")
                  + "; nothing packed.");
  }
  if (!morvane._MorvaneClearList(view.job.width, view.job.height)) {
    fail("out of memory.");
    return false;
  }
  return false;
}

// The sheet the view asks for of the list the module holds packed.
function showSheetOf(problems) {
  const refused = views.showProblem(view.sheet, morvane._MorvaneSheets());
  if (refused !== null) {
    problems.push(refused + "; showing sheet 1.");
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
  play.stop();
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
      forms.showListJob(null, null, view.job);
      showSheetOf(problems);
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
  play.showDefaultSpeed();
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
  for (const [name, action] of [["pause", togglePause], ["play", play.start],
                                ["outlines", toggleOutlines], ["borders", toggleBorders]]) {
    buttons[name].addEventListener("click", action);
  }
  startDownloads({ morvane: morvane, view: function () { return view; }, state: state,
                   fail: fail, paint: paint, stepOf: stepOf });
  sheetShown.addEventListener("change", showSheet);
  buttons.previous.addEventListener("click", function () { arrow(-1); });
  buttons.next.addEventListener("click", function () { arrow(1); });
  document.addEventListener("keydown", onKey);
  forms.startForms({ morvane: morvane, showPacked: showPacked, holdLive: holdLive });
  play.startPlay({ morvane: morvane, state: state, setState: setState, paint: paint,
                   setModuleView: setModuleView, announce: announce, stopTimer: stopTimer,
                   played: function () {
                     // What was played stays: the whole packing.
                     view.step = null;
                     rewriteAddress({ step: null });
                   } });
  startImages();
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
