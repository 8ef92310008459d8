"use strict";
// A classic script, which runs where the page's modules cannot load: in a
// page opened as a file. It starts them, or says why the page stays empty.
import("./page.mjs")
  .then(function (page) { page.start(); })
  .catch(function (error) {
    let text = "Morvane stopped: its scripts could not be loaded (" + String(error) + ")";
    if (location.protocol === "file:") {
      text += "; a page opened as a file cannot load them: serve it, "
            + "for example with scripts/run --web";
    }
    document.getElementById("message").textContent = text + ".";
    document.getElementById("figures").textContent = "Stopped.";
    document.getElementById("picture").dataset.state = "stopped";
  });
