// The downloads: the picture, the list's JSON, the atlas and its data,
// each the very file the tool writes for the same view. The page's wiring hands them the
// module and the view (startDownloads).
import * as forms from "./forms.mjs";
import * as calls from "./module.mjs";

// What the downloads need of the page: the module (`morvane`), `view()`,
// the view shown, its `state()`, `fail(problem)`, `paint()` (false when it
// failed) and `stepOf(view)`, the step the module paints it to.
let page = null;

export function startDownloads(given) {
  page = given;
  document.getElementById("download-picture").addEventListener("click", downloadPicture);
  document.getElementById("download-json").addEventListener("click", downloadJson);
  document.getElementById("download-atlas").addEventListener("click", downloadAtlas);
  document.getElementById("download-data").addEventListener("click", downloadData);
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
  const view = page.view();
  if (view.kind === "list") {
    return "morvane-list";
  }
  return "morvane-" + (view.seed === 0 ? "" : "seed-" + view.seed + "-")
       + "generation-" + page.morvane._MorvaneGeneration();
}

// The picture as the tool's --png has it: one pixel per square pixel,
// whatever the screen's ratio.
function downloadPicture(event) {
  const morvane = page.morvane;
  event.preventDefault();
  if (page.state() === "stopped") {
    return;
  }
  const width = morvane._MorvaneWidth();
  const height = morvane._MorvaneHeight();
  const at = morvane._MorvanePaint(1);
  if (at === 0) {
    page.fail("out of memory.");
    return;
  }
  const copy = new ImageData(new Uint8ClampedArray(
    morvane.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
  // The canvas keeps its own scale.
  if (!page.paint()) {
    return;
  }
  const scratch = document.createElement("canvas");
  scratch.width = width;
  scratch.height = height;
  scratch.getContext("2d").putImageData(copy, 0, 0);
  const name = downloadName() + (morvane._MorvaneSheets() > 1 && page.view().sheet > 1
                                 ? "-" + page.view().sheet : "") + ".png";
  scratch.toBlob(function (blob) {
    if (blob === null) {
      forms.formProblem("The picture could not be made into a PNG file.");
    } else {
      save(blob, name);
    }
  }, "image/png");
}

// The list's JSON, the very bytes of the tool's --json for the list saved
// as morvane-list.txt and packed with the same options.
function downloadJson(event) {
  const morvane = page.morvane;
  const view = page.view();
  event.preventDefault();
  if (view.kind !== "list" || page.state() === "refused" || page.state() === "stopped") {
    return;
  }
  const length = morvane._MorvaneListJson(page.stepOf(view), view.outlines ? 1 : 0) >>> 0;
  if (length === calls.outOfMemory(morvane)) {
    page.fail("out of memory.");
    return;
  }
  const bytes = morvane.HEAPU8.slice(morvane._MorvaneText(), morvane._MorvaneText() + length);
  save(new Blob([bytes], { type: "application/json" }), "morvane-list.json");
}

// The atlas as the tool's --atlas writes it: the images' own pixels, alpha
// and all, in a PNG made by the module around the browser's deflate.
async function downloadAtlas(event) {
  const morvane = page.morvane;
  event.preventDefault();
  if (morvane._MorvaneAtlas() === 0) {
    return;
  }
  // Named now: the visitor may show another sheet while it is compressed.
  const name = "morvane-atlas" + (page.view().sheet > 1 ? "-" + page.view().sheet : "") + ".png";
  const png = await calls.atlasPng(morvane);
  if (png === null) {
    forms.formProblem("The atlas could not be made into a PNG file.");
    return;
  }
  save(new Blob([png], { type: "image/png" }), name);
}

// The atlas's data in the format chosen, the very bytes of the tool's
// --data for the same images and options: the file of the sheet shown, or
// the one file of every sheet in a format that has one.
function downloadData(event) {
  event.preventDefault();
  const data = calls.atlasData(page.morvane);
  if (data === null) {
    return;
  }
  if (data.problem !== undefined) {
    forms.formProblem("The atlas data was not made: " + data.problem + ".");
    return;
  }
  save(new Blob([data.bytes], { type: data.name.endsWith(".xml") ? "application/xml"
                                                                 : "application/json" }),
       data.name);
}
