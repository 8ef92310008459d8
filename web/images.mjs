// The images the visitor chooses or drops, read and packed by the module as
// the tool's --images packs them, their list then the list form's.
import * as calls from "./module.mjs";
import { formJob, formProblem, listRefused, packedAddress, page, setListText } from "./forms.mjs";
import * as views from "./view.mjs";

export function startImages() {
  for (const id of ["list-images", "list-folder"]) {
    document.getElementById(id).addEventListener("change", chooseImages);
  }
  document.addEventListener("dragover", function (event) { event.preventDefault(); });
  document.addEventListener("drop", dropImages);
}

// The image files of a dropped folder (those the tool's --images takes
// from a folder), each with its path inside it.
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
      found.push({ inside: prefix + child.name, file: file });
    }
  }
  return found;
}

// Packs `images` ({folder, inside, file}: the folder each was found in, ""
// for a file given alone, and its path inside it) as the tool's --images
// packs them: the module reads each (its size, and its pixels for the
// atlas), orders and names them by the tool's rules and makes the list of
// their sizes and names itself. Every file it cannot read is named once,
// with why.
async function packImages(images) {
  formProblem("Reading " + views.grouped(images.length) + " images\u2026");
  const job = formJob(true);
  if (job === null) {
    return;
  }
  const unread = [];
  page.morvane._MorvaneClearImages();
  for (const image of images) {
    const why = calls.addImage(page.morvane, image.folder, image.inside,
                               new Uint8Array(await image.file.arrayBuffer()));
    if (why !== null) {
      const path = image.folder === "" ? image.inside : image.folder + "/" + image.inside;
      unread.push({ line: 0, problem: path + ": " + why });
    }
  }
  if (unread.length > 0) {
    page.morvane._MorvaneClearImages();
    // Each a problem of no line: its file's name and why.
    listRefused("These files were not read:", views.listProblemsText(unread, unread.length, ["file", "files"]));
    return;
  }
  const refused = calls.packImages(page.morvane, job);
  if (refused !== null) {
    page.morvane._MorvaneClearImages();
    listRefused("The images were not packed:",
                refused.problems.map((problem) => problem.problem + "."));
    return;
  }
  // The images' atlas keeps their raw pixels, as the tool's does.
  const profiles = calls.colourProfiles(page.morvane);
  formProblem(profiles === null ? "" : profiles + ".");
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

// Files chosen alone are named as given; a folder's (their paths inside
// what was chosen start with its name) by their paths inside it, and only
// those the tool takes from a folder.
function chooseImages(event) {
  const images = [];
  for (const file of Array.from(event.target.files)) {
    const path = file.webkitRelativePath || "";
    const slash = path.indexOf("/");
    if (slash < 0) {
      images.push({ folder: "", inside: file.name, file: file });
    } else if (calls.isImageName(page.morvane, path.slice(slash + 1))) {
      images.push({ folder: path.slice(0, slash), inside: path.slice(slash + 1), file: file });
    }
  }
  event.target.value = "";
  packImages(images);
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
      images.push({ folder: "", inside: file.name, file: file });
    }
  }
  // A folder's images, which the module orders by their paths inside it.
  for (const folder of folders) {
    for (const found of await folderFiles(folder, "", [])) {
      images.push({ folder: folder.name, inside: found.inside, file: found.file });
    }
  }
  packImages(images);
}
