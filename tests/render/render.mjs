// Draws the pages of PDF files as the browsers' readers do: pdf.js (Firefox's) or PDFium
// (Chrome's), every page of every file in one process, each page written as a binary PPM.
//
//   node render.mjs pdfjs|pdfium [--password=PW] [--size=WxH | --scale=S] FILE.pdf OUT_PREFIX...
//
// Page n (from 1) of each FILE.pdf goes to OUT_PREFIX-n.ppm, drawn onto W x H pixels (--size,
// every page) or at S pixels a point (--scale, 1 unless given), over a white page as the readers
// show it. Standard output gets "FILE.pdf: N pages drawn" for each file drawn whole; standard
// error "FILE.pdf: <text>" for whatever the reader said while it drew that file (pdf.js's
// warnings) and for the reason a file could not be drawn. The exit status is 0 when every file
// was drawn, 1 when one was not, 2 for a wrong command line.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

function usage(message) {
  process.stderr.write(`render.mjs: ${message}\nusage: node render.mjs pdfjs|pdfium ` +
    "[--password=PW] [--size=WxH | --scale=S] FILE.pdf OUT_PREFIX...\n");
  process.exit(2);
}

function parseArguments(argv) {
  const positional = [];
  const options = { password: undefined, size: null, scale: 1 };
  for (const arg of argv) {
    if (arg.startsWith("--password=")) {
      options.password = arg.slice("--password=".length);
    } else if (arg.startsWith("--size=")) {
      const m = /^(\d+)x(\d+)$/.exec(arg.slice("--size=".length));
      if (!m || +m[1] === 0 || +m[2] === 0) usage(`bad size: ${arg}`);
      options.size = { width: +m[1], height: +m[2] };
    } else if (arg.startsWith("--scale=")) {
      options.scale = Number(arg.slice("--scale=".length));
      if (!(options.scale > 0)) usage(`bad scale: ${arg}`);
    } else if (arg.startsWith("--")) {
      usage(`unknown option: ${arg}`);
    } else {
      positional.push(arg);
    }
  }
  const [reader, ...files] = positional;
  if (reader !== "pdfjs" && reader !== "pdfium") usage(`unknown reader: ${reader}`);
  if (files.length === 0 || files.length % 2 !== 0) usage("expected pairs of a PDF file and an output prefix");
  const jobs = [];
  for (let i = 0; i < files.length; i += 2) jobs.push({ pdf: files[i], prefix: files[i + 1] });
  return { reader, jobs, ...options };
}

// What the readers print while a file is drawn is said about that file.
let current = "render.mjs";
for (const name of ["log", "info", "warn", "error", "debug"]) {
  console[name] = (...args) => {
    const text = args.map((a) => (a instanceof Error ? a.message : String(a))).join(" ");
    for (const line of text.split("\n")) process.stderr.write(`${current}: ${line}\n`);
  };
}

// A PPM of `width` x `height` pixels from RGBA rows of `stride` bytes.
function writePpm(path, width, height, rgba, stride) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, "latin1");
  const out = Buffer.allocUnsafe(header.length + width * height * 3);
  header.copy(out, 0);
  let to = header.length;
  for (let y = 0; y < height; ++y) {
    let from = y * stride;
    for (let x = 0; x < width; ++x, from += 4) {
      out[to++] = rgba[from];
      out[to++] = rgba[from + 1];
      out[to++] = rgba[from + 2];
    }
  }
  writeFileSync(path, out);
}

function pixelSize(options, widthPoints, heightPoints) {
  if (options.size) return options.size;
  return {
    width: Math.max(1, Math.round(widthPoints * options.scale)),
    height: Math.max(1, Math.round(heightPoints * options.scale)),
  };
}

async function pdfjsReader() {
  const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
  const root = join(here, "node_modules", "pdfjs-dist");
  return async (options, data, prefix) => {
    // The package's own data: without them pdf.js falls back (and says so) for JPX and JBIG2
    // images, ICC profiles and the standard fonts.
    const document = await pdfjs.getDocument({
      data,
      password: options.password,
      wasmUrl: join(root, "wasm") + "/",
      iccUrl: join(root, "iccs") + "/",
      standardFontDataUrl: join(root, "standard_fonts") + "/",
      cMapUrl: join(root, "cmaps") + "/",
    }).promise;
    try {
      for (let n = 1; n <= document.numPages; ++n) {
        const page = await document.getPage(n);
        const base = page.getViewport({ scale: 1 });
        const { width, height } = pixelSize(options, base.width, base.height);
        // The viewport keeps the page's aspect; a requested size may stretch it across.
        const viewport = page.getViewport({ scale: width / base.width });
        const transform = [1, 0, 0, height / base.height / (width / base.width), 0, 0];
        const { canvas, context } = document.canvasFactory.create(width, height);
        context.fillStyle = "#ffffff";
        context.fillRect(0, 0, width, height);
        await page.render({ canvas, canvasContext: context, viewport, transform }).promise;
        const pixels = context.getImageData(0, 0, width, height);
        writePpm(`${prefix}-${n}.ppm`, width, height, pixels.data, width * 4);
        document.canvasFactory.destroy({ canvas, context });
        page.cleanup();
      }
      return document.numPages;
    } finally {
      await document.destroy();
    }
  };
}

async function pdfiumReader() {
  const { PDFiumLibrary } = await import("@hyzyla/pdfium");
  const library = await PDFiumLibrary.init({
    wasmBinary: readFileSync(join(here, "node_modules", "@hyzyla", "pdfium", "dist", "pdfium.wasm")),
  });
  return async (options, data, prefix) => {
    const document = await library.loadDocument(data, options.password);
    try {
      const count = document.getPageCount();
      for (let n = 1; n <= count; ++n) {
        const page = document.getPage(n - 1);
        const { originalWidth, originalHeight } = page.getOriginalSize();
        const { width, height } = pixelSize(options, originalWidth, originalHeight);
        // RGBA (the bytes reversed from PDFium's BGRA), white where the page draws nothing.
        const drawn = await page.render({ width, height, colorSpace: "BGRA", render: "bitmap" });
        writePpm(`${prefix}-${n}.ppm`, drawn.width, drawn.height, drawn.data, drawn.width * 4);
      }
      return count;
    } finally {
      document.destroy();
    }
  };
}

const options = parseArguments(process.argv.slice(2));
const draw = options.reader === "pdfjs" ? await pdfjsReader() : await pdfiumReader();
let failed = false;
for (const { pdf, prefix } of options.jobs) {
  current = pdf;
  try {
    const pages = await draw(options, new Uint8Array(readFileSync(pdf)), prefix);
    process.stdout.write(`${pdf}: ${pages} pages drawn\n`);
  } catch (error) {
    console.error(`not drawn: ${error?.message ?? error}`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
