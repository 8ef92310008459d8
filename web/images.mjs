// The images the visitor chooses or drops, read and packed by the module as
// the tool's --images packs them, their list then the list form's.
import * as calls from "./module.mjs";
import { formJob, formProblem, packedAddress, page, setListText } from "./forms.mjs";
import * as views from "./view.mjs";

export function startImages() {
  document.getElementById("list-images").addEventListener("change", chooseImages);
  document.addEventListener("dragover", function (event) { event.preventDefault(); });
  document.addEventListener("drop", dropImages);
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
    } else if (calls.isImageName(page.morvane, child.name)) {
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
  formProblem("Reading " + views.grouped(images.length) + " images\u2026");
  const job = formJob();
  if (job === null) {
    return;
  }
  const unread = [];
  page.morvane._MorvaneClearImages();
  for (const image of images) {
    const why = calls.addImage(page.morvane, image.name,
                               new Uint8Array(await image.file.arrayBuffer()));
    if (why !== null) {
      unread.push({ line: 0, problem: image.name + ": " + why });
    }
  }
  if (unread.length > 0) {
    page.morvane._MorvaneClearImages();
    formProblem("These files were not read:",
                views.listProblemsText(unread, unread.length)
                  .map((line) => line.replace(/^line 0: /, "")));
    return;
  }
  const refused = calls.packImages(page.morvane, job);
  if (refused !== null) {
    page.morvane._MorvaneClearImages();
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
    page.showPacked(views.addressPart(views.jobParameters(job)), job);
    return;
  }
  setListText(calls.listItems(page.morvane, "\n") + "\n");
  page.showPacked(part, job);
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
