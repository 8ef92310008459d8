// The forms: the list's, with its box, its options and the address or the
// storage that carries what it packed, and the seed's. The page's wiring
// hands them the module and what shows a packed list (startForms).
import * as calls from "./module.mjs";
import * as views from "./view.mjs";

// Where the page's storage keeps lists too long for an address.
const kStoragePrefix = "morvane.list.";
const kStoredLists = 8;

const listText = document.getElementById("list-text");
const listHidden = document.getElementById("list-hidden");
const listSide = document.getElementById("list-side");
const listSheet = document.getElementById("list-sheet");
const listPadding = document.getElementById("list-padding");
const listSheets = document.getElementById("list-sheets");
// The further options' fields, by the address's names: switches (check
// boxes), numbers and texts, and choices with the value of each left at
// the tool's default.
const switchFields = new Map([["rotate", "list-rotate"], ["pot", "list-pot"],
                              ["trim", "list-trim"], ["alias", "list-alias"],
                              ["strip-extension", "list-strip-extension"],
                              ["premultiply", "list-premultiply"]]);
const valueFields = new Map([["edge", "list-edge"], ["extrude", "list-extrude"],
                             ["max-size", "list-max-size"]]);
const choiceFields = new Map([["names", "list-names"], ["format", "list-format"]]);
const listSize = document.getElementById("list-size");

// What the forms need of the page: the module (`morvane`),
// `showPacked(part, job)`, which shows the list the module has just packed
// under the address part `part`, and `holdLive()`, which stops the live view.
export let page = null;
// The list's items as the address or the storage held them when the box
// was last given them: the box keeps what was typed while they are the same.
let formItems = null;
// A list too long to be shown, kept for the box ({items, separator}).
let unshown = null;

export function startForms(given) {
  page = given;
  document.getElementById("list-form").addEventListener("submit", submitList);
  document.getElementById("seed-form").addEventListener("submit", submitSeed);
  document.getElementById("list-show").addEventListener("click", showListText);
}

// The box and the options show the list the address or the storage gave,
// `items` parted by `separator`, packed as `job`.
export function showListJob(items, separator, job) {
  if (items !== null && formItems !== items) {
    setListText(items, separator);
    formItems = items;
  }
  listSide.value = job.autoSide ? "auto" : job.square ? String(job.width) : "";
  listSheet.value = job.square ? "" : job.width + "x" + job.height;
  listPadding.value = String(job.padding);
  listSheets.value = job.sheets === 0 ? "all" : String(job.sheets);
  for (const [name, id] of switchFields) {
    document.getElementById(id).checked = job.options.has(name);
  }
  for (const [name, id] of valueFields) {
    document.getElementById(id).value = job.options.has(name) ? job.options.get(name)
                                      : name === "extrude" ? "0" : "";
  }
  for (const [name, id] of choiceFields) {
    const field = document.getElementById(id);
    field.value = job.options.has(name) ? job.options.get(name) : field.options[0].value;
  }
  listSize.checked = job.options.has("size");
}

// Why the list (typed, or of images) was not packed, beside its form: a
// sentence and under it the list of `items`. The live view stops, so that
// the message is read beside a picture that stays.
export function listRefused(text, items = []) {
  formProblem(text, items);
  page.holdLive();
}

// The list form's message: a sentence, and under it a list of `items` if any.
export function formProblem(text, items = []) {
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

// Puts `items`, parted by `separator`, in the list's box, one a line. A
// list of more than views.kLongestListShown lines waits unshown, out of the
// page's layout and out of the box until it is asked for: laying out
// 100,000 lines takes a browser a second, and putting them in the box 30 ms.
export function setListText(items, separator = "\n") {
  const lines = views.lineCount(items, separator);
  const hidden = lines > views.kLongestListShown;
  unshown = hidden ? { items: items, separator: separator } : null;
  listText.value = hidden ? "" : boxText(items, separator);
  listText.hidden = hidden;
  listHidden.hidden = !hidden;
  if (hidden) {
    document.getElementById("list-hidden-text").textContent =
      "The list, " + views.grouped(lines) + " lines, is kept here unshown.";
  }
}

function boxText(items, separator) {
  return separator === "\n" ? items : items.replaceAll(separator, "\n");
}

export function showListText() {
  if (unshown !== null) {
    listText.value = boxText(unshown.items, unshown.separator);
    unshown = null;
  }
  listText.hidden = false;
  listHidden.hidden = true;
}

// What the list's box holds, shown or not.
function listValue() {
  return unshown === null ? listText.value : boxText(unshown.items, unshown.separator);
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

export function storedList(key) {
  try {
    return localStorage.getItem(kStoragePrefix + key);
  } catch (error) {
    return null;
  }
}

// The form's job, as the address would give it, for a list or, with
// `images`, for images; null, with the form's message saying why, when a
// value is bad or the tool would refuse the options.
export function formJob(images = false) {
  const given = new Map();
  const valueOf = (field) => field.value.trim();
  if (valueOf(listSheet) !== "") {
    given.set("sheet", valueOf(listSheet));
  } else if (!listSize.checked) {
    // Any size is found instead of a square's side.
    given.set("side", valueOf(listSide));
  }
  // As the tool's options: what is left at its default is not given.
  if (valueOf(listPadding) !== "" && valueOf(listPadding) !== "0") {
    given.set("padding", valueOf(listPadding));
  }
  if (valueOf(listSheets) !== "" && valueOf(listSheets) !== "1") {
    given.set("sheets", valueOf(listSheets));
  }
  for (const [name, id] of switchFields) {
    if (document.getElementById(id).checked) {
      given.set(name, "1");
    }
  }
  if (listSize.checked) {
    given.set("size", "auto");
  }
  for (const [name, id] of valueFields) {
    const value = valueOf(document.getElementById(id));
    if (value !== "" && !(name === "extrude" && value === "0")) {
      given.set(name, value);
    }
  }
  for (const [name, id] of choiceFields) {
    const field = document.getElementById(id);
    if (field.value !== field.options[0].value) {
      given.set(name, field.value);
    }
  }
  const problems = [];
  const job = views.requestedJob(given, problems, images);
  if (problems.length > 0) {
    // Each problem without what the address would do instead.
    listRefused("The list was not packed:",
                problems.map((problem) => problem.replace(/;[^;]*$/, ".")));
    return null;
  }
  return job;
}

function submitList(event) {
  event.preventDefault();
  // A list typed, rather than made of images, has no atlas.
  page.morvane._MorvaneClearImages();
  const job = formJob();
  if (job === null) {
    return;
  }
  const refused = calls.loadList(page.morvane, listValue(), job, "\n");
  if (refused !== null) {
    listRefused("The list was not packed:",
                views.listProblemsText(refused.problems, refused.total));
    const first = refused.problems[0];
    if (first.line > 0) {
      showListText();
      const span = views.lineSpan(listText.value, first.line);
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
  page.showPacked(part, job);
}

// The address of the list just packed as `job`: its items in the address
// when they fit there; otherwise in the page's storage, one item a line, as
// names may hold commas, and its key in the address. Null when neither can
// hold it (a name that no list can hold, or storage refused it).
export function packedAddress(job) {
  const items = calls.listItems(page.morvane, ",");
  const options = views.jobParameters(job);
  const part = items === null ? null
             : views.addressPart(new Map([["rects", items], ...options]));
  if (part !== null && location.pathname.length + part.length + 1 <= views.kLongestAddress) {
    formItems = items;
    return part;
  }
  const lines = calls.listItems(page.morvane, "\n");
  const key = lines === null ? null : storeList(lines);
  if (key === null) {
    return null;
  }
  formItems = lines;
  return views.addressPart(new Map([["list", key], ...options]));
}

function submitSeed(event) {
  event.preventDefault();
  const seed = views.wholeNumber(document.getElementById("seed-value").value, 0, views.kMaxSeed);
  const generationText = document.getElementById("seed-generation").value;
  const generation = generationText === "" ? null
                   : views.wholeNumber(generationText, 1, views.kMaxGeneration);
  if (seed === null || generation === null && generationText !== "") {
    document.getElementById("seed-message").textContent =
      seed === null ? "The seed must be a whole number from 0 to " + views.kMaxSeed + "."
      : "The generation must be a whole number from 1 to " + views.kMaxGeneration + ".";
    return;
  }
  const values = new Map([["seed", String(seed)]]);
  if (generation !== null) {
    values.set("generation", String(generation));
  }
  location.assign(location.pathname + "?" + views.addressPart(values));
}
