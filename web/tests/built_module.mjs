// The built site's WebAssembly module, made in Node as the page makes it:
// the site's folder is MORVANE_WEB_SITE.
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";

export async function builtModule() {
  const site = process.env.MORVANE_WEB_SITE;
  if (!site) {
    throw new Error("MORVANE_WEB_SITE names no built site");
  }
  // A classic script, as the page loads it: it defines createMorvane.
  vm.runInThisContext(fs.readFileSync(path.join(site, "morvane.js"), "utf8"));
  return globalThis.createMorvane({ wasmBinary: fs.readFileSync(path.join(site, "morvane.wasm")) });
}
