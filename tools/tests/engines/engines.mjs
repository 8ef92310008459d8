// morvane-layout's atlases loaded by game engines' own loaders and drawn by
// their renderers, each frame beside its source image drawn the same way.
// The test calls window.checkAtlas(job) and gets one problem a frame that
// differs: where the source is opaque or fully transparent, the drawn
// pixels must be the source's exactly; elsewhere (browsers keep
// premultiplied 8-bit pixels, so a half-transparent pixel may not read
// back as written) they must be those of the source loaded as an image of
// its own by the same engine and drawn the same way.
import * as PIXI from "./node_modules/pixi.js/dist/pixi.mjs";
import * as Phaser from "./node_modules/phaser/dist/phaser.esm.js";

const copy = document.getElementById("copy");
const copyContext = copy.getContext("2d", { willReadFrequently: true });

// The top-left width x height pixels of `canvas`, RGBA, as a 2D canvas
// reads them back.
function readBack(canvas, width, height) {
  copy.width = width;
  copy.height = height;
  copyContext.clearRect(0, 0, width, height);
  copyContext.drawImage(canvas, 0, 0, width, height, 0, 0, width, height);
  return copyContext.getImageData(0, 0, width, height).data;
}

async function plainPixels(url) {
  const image = new Image();
  image.src = url;
  await image.decode();
  return { width: image.naturalWidth, height: image.naturalHeight,
           pixels: readBack(image, image.naturalWidth, image.naturalHeight) };
}

// Problems of one frame drawn: its size, then the first pixel that differs.
function compare(name, drawn, sameWay, plain) {
  if (drawn.width !== plain.width || drawn.height !== plain.height) {
    return `${name}: drawn ${drawn.width}x${drawn.height}, source ${plain.width}x${plain.height}`;
  }
  for (let i = 0; i < plain.pixels.length; i += 4) {
    const alpha = plain.pixels[i + 3];
    const at = () => `(${(i / 4) % plain.width}, ${Math.floor(i / 4 / plain.width)})`;
    const rgba = (p) => Array.from(p.slice(i, i + 4)).join(",");
    if (alpha === 0 && drawn.pixels[i + 3] !== 0) {
      return `${name}: pixel ${at()} is ${rgba(drawn.pixels)} where the source is transparent`;
    }
    if (alpha === 255 && rgba(drawn.pixels) !== rgba(plain.pixels)) {
      return `${name}: pixel ${at()} is ${rgba(drawn.pixels)}, the source's ${rgba(plain.pixels)}`;
    }
    if (rgba(drawn.pixels) !== rgba(sameWay.pixels)) {
      return `${name}: pixel ${at()} is ${rgba(drawn.pixels)}, the source drawn the same way ` +
             `${rgba(sameWay.pixels)}`;
    }
  }
  return null;
}

// PixiJS: Assets' spritesheet loader (which follows meta.related_multi_packs)
// and its WebGL renderer. WebGL alone: given one name, Pixi falls back to
// its other renderers without a word, and the test would not say what drew.
async function pixiFrames(job) {
  const app = new PIXI.Application();
  await app.init({ width: job.width, height: job.height, backgroundAlpha: 0, antialias: false,
                   preference: ["webgl"], preserveDrawingBuffer: true, resolution: 1 });
  try {
    const textures = {};
    const sheets = [];
    // A premultiplied atlas is told to the loader as its texture's alpha
    // mode, and so is an image.
    const alphaMode = { alphaMode: "premultiplied-alpha" };
    const asset = (url) => job.premultiplied
      ? { src: url, data: { textureOptions: alphaMode } } : url;
    for (const url of job.data) {
      const sheet = await PIXI.Assets.load(asset(url));
      sheets.push(sheet, ...(sheet.linkedSheets || []));
    }
    for (const sheet of sheets) {
      for (const [name, texture] of Object.entries(sheet.textures)) {
        if (name in textures) {
          throw new Error(`${name}: a frame of two sheets`);
        }
        textures[name] = texture;
      }
    }
    const draw = (texture) => {
      const sprite = new PIXI.Sprite(texture);
      app.stage.removeChildren();
      app.stage.addChild(sprite);
      app.renderer.render(app.stage);
      const pixels = readBack(app.canvas, texture.width, texture.height);
      sprite.destroy();
      return { width: texture.width, height: texture.height, pixels };
    };
    const drawn = {};
    for (const [name, source] of Object.entries(job.frames)) {
      if (!(name in textures)) {
        drawn[name] = null;
        continue;
      }
      // A premultiplied atlas's frame beside its source premultiplied the
      // same way, loaded as the atlas is: the browser's own premultiplying
      // of a straight image rounds as it will (Firefox's not to the nearest).
      const own = await PIXI.Assets.load(
        job.premultiplied ? { src: job.references[name], data: alphaMode } : source);
      drawn[name] = { frame: draw(textures[name]), sameWay: draw(own) };
    }
    return { drawn, loaded: Object.keys(textures) };
  } finally {
    app.destroy(true);
  }
}

// Phaser: the loader named by job.loader (atlas, multiatlas or atlasXML)
// and its Canvas renderer.
function phaserFrames(job) {
  return new Promise((resolve, reject) => {
    const names = Object.keys(job.frames);
    const game = new Phaser.Game({
      type: Phaser.CANVAS, width: job.width, height: job.height, transparent: true,
      banner: false, audio: { noAudio: true }, render: { antialias: false, roundPixels: true },
      scene: {
        preload() {
          this.load.on("loaderror", (file) => reject(new Error(`cannot load ${file.src}`)));
          if (job.loader === "multiatlas") {
            this.load.multiatlas("atlas", job.data[0], job.path);
          } else {
            job.data.forEach((url, i) => this.load[job.loader](`atlas${i}`, job.images[i], url));
          }
          names.forEach((name, i) => this.load.image(`source${i}`, job.frames[name]));
        },
        async create() {
          try {
            const keys = job.loader === "multiatlas" ? ["atlas"] : job.data.map((_, i) => `atlas${i}`);
            const loaded = [];
            const owner = {};
            for (const key of keys) {
              for (const name of this.textures.get(key).getFrameNames()) {
                loaded.push(name);
                owner[name] = key;
              }
            }
            const draw = async (key, frame) => {
              const image = this.add.image(0, 0, key, frame).setOrigin(0, 0);
              await new Promise((done) => this.game.events.once("postrender", done));
              const pixels = readBack(this.game.canvas, image.width, image.height);
              const size = { width: image.width, height: image.height, pixels };
              image.destroy();
              return size;
            };
            const drawn = {};
            for (let i = 0; i < names.length; ++i) {
              drawn[names[i]] = owner[names[i]] === undefined ? null : {
                frame: await draw(owner[names[i]], names[i]),
                sameWay: await draw(`source${i}`),
              };
            }
            resolve({ drawn, loaded });
          } catch (error) {
            reject(error);
          } finally {
            game.destroy(true);
          }
        },
      },
    });
  });
}

// job: { engine "pixi" | "phaser", loader (Phaser's), data [URL a file],
// premultiplied (PixiJS's: the sheets' pixels are premultiplied, and
// references { name: URL of its source premultiplied } are drawn beside
// them),
// images [URL a sheet] (Phaser's atlas and atlasXML), path (multiatlas's
// folder), frames { name: source URL }, width, height (at least the
// largest frame's) }. Returns { problems, loaded }: one text a frame not
// drawn right, and the names of every frame the loader took.
window.checkAtlas = async (job) => {
  const { drawn, loaded } = job.engine === "pixi" ? await pixiFrames(job) : await phaserFrames(job);
  const problems = [];
  for (const [name, source] of Object.entries(job.frames)) {
    if (drawn[name] === null) {
      problems.push(`${name}: not among the loaded frames`);
      continue;
    }
    const problem = compare(name, drawn[name].frame, drawn[name].sameWay, await plainPixels(source));
    if (problem !== null) {
      problems.push(problem);
    }
  }
  return { problems, loaded };
};
window.engineVersions = { pixi: PIXI.VERSION, phaser: Phaser.VERSION };
