#!/usr/bin/python3
"""Generates the benchmark's scan-like TIFF documents, one folder per page class.

Page content comes from real PDF documents found on this machine (rendered with pdftoppm), or,
when there are none or --synthetic is given, from synthetic text-like pages. The pages are made
to look scanned (slight skew, paper tone, sensor noise, dust), and gray and colour pages get a
photo-like illustration and highlighter marks on some of them. The TIFF files themselves are
written by make_tiff (bench/make_tiff.cc, built by bench/run.py) so that each class has exactly
the layout it stands for; every file is read back with tifffile and checked.

Layout of the work folder:
  pages/<kind>/NNN.pnm         the page images (kinds: bilevel, gray, rgb, palette, fax),
                               removed at the end unless --keep-pages is given
  classes/<c>/doc.tif          class c, the short document (20 pages; 50 for the fax class)
  classes/<c>-long/doc.tif     class c, the long document (the same pages repeated, 200 pages)
  manifest.json                what was made, with the sizes the runner needs
  folders/<c>-<N>/NNNN.tif     with --folder c --files N: N one-page files, file i holding page
                               i mod 20 of classes/<c>/doc.tif (its coded data copied as it is)
  folders/<c>-<N>.json         what was made for that folder
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
import tifffile

A4_300 = (2480, 3508)      # width, height of an A4 page at 300 dpi
FAX = (1728, 2200)         # a fine-mode fax page, 204 x 196 dpi
SEED = 20240611

# Class letter -> what it stands for. 'kind' is the page image it is written from.
CLASSES = {
    "a": dict(layout="g4-one-strip", kind="bilevel", title="bilevel G4, one strip per page",
              compression=4, photometric=0, rows="page", bits=1, spp=1),
    "b": dict(layout="g4-64-rows", kind="bilevel", title="bilevel G4, 64-row strips",
              compression=4, photometric=0, rows=64, bits=1, spp=1),
    "c": dict(layout="gray-lzw-pred2", kind="gray", title="8-bit gray LZW, predictor 2, 3-row strips",
              compression=5, photometric=1, rows=3, bits=8, spp=1, predictor=2),
    "d": dict(layout="rgb-jpeg-ycbcr22", kind="rgb", title="RGB JPEG, YCbCr 2x2, one strip",
              compression=7, photometric=6, rows="page", bits=8, spp=3, subsampling=(2, 2)),
    "e": dict(layout="rgb-deflate-pred2", kind="rgb", title="RGB Deflate, predictor 2, 512-row strips",
              compression=8, photometric=2, rows=512, bits=8, spp=3, predictor=2),
    "f": dict(layout="rgb-none", kind="rgb", title="RGB uncompressed",
              compression=1, photometric=2, rows="default", bits=8, spp=3),
    "g": dict(layout="palette-packbits", kind="palette", title="8-bit palette PackBits",
              compression=32773, photometric=3, rows="default", bits=8, spp=1),
    "h": dict(layout="fax-g3-2d", kind="fax", title="fax 1728x2200 G3 2-D",
              compression=3, photometric=0, rows="page", bits=1, spp=1, t4options=1),
}

CLASSIC_TIFF_LIMIT = 3_900_000_000   # beyond this a long document is written as BigTIFF


# ---------------------------------------------------------------------------------------------
# Page content

def find_pdfs():
    """Documentation PDFs installed on this machine, in a stable order."""
    found = []
    for root in ("/usr/share/doc", "/usr/share"):
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                if name.lower().endswith(".pdf"):
                    path = os.path.join(dirpath, name)
                    if path not in found and os.path.getsize(path) > 20000:
                        found.append(path)
    return found


def pdf_page_count(path):
    try:
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.SubprocessError):
        return 0
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def render_pdf_page(path, page, xdpi, ydpi, tmp):
    """One PDF page as an 8-bit gray array."""
    prefix = os.path.join(tmp, "render")
    subprocess.run(["pdftoppm", "-gray", "-rx", str(xdpi), "-ry", str(ydpi), "-f", str(page),
                    "-l", str(page), "-singlefile", path, prefix], check=True, capture_output=True)
    with Image.open(prefix + ".pgm") as im:
        return np.asarray(im.convert("L")).copy()


def fit(gray, size):
    """Centres a page on a white page of the given size, cropping what does not fit."""
    width, height = size
    out = np.full((height, width), 255, np.uint8)
    h, w = gray.shape
    sy, sx = max(0, (h - height) // 2), max(0, (w - width) // 2)
    dy, dx = max(0, (height - h) // 2), max(0, (width - w) // 2)
    ch, cw = min(h, height), min(w, width)
    out[dy:dy + ch, dx:dx + cw] = gray[sy:sy + ch, sx:sx + cw]
    return out


def glyph_bank(rng, count=72, w=26, h=36):
    """Small anti-aliased stroke shapes that look like letters from afar."""
    from PIL import ImageDraw
    glyphs = []
    for _ in range(count):
        big = Image.new("L", (w * 4, h * 4), 255)
        draw = ImageDraw.Draw(big)
        for _ in range(int(rng.integers(2, 5))):
            pts = [(float(rng.uniform(8, w * 4 - 8)), float(rng.uniform(20, h * 4 - 8))) for _ in range(2)]
            draw.line(pts, fill=0, width=11)
        if rng.random() < 0.4:
            x, y = float(rng.uniform(10, w * 2)), float(rng.uniform(30, h * 2))
            draw.ellipse((x, y, x + w * 1.6, y + h * 1.6), outline=0, width=10)
        glyphs.append(np.asarray(big.resize((w, h), Image.Resampling.BOX)))
    return glyphs


def synthetic_text_page(rng, glyphs, size):
    """Lines of glyph-like marks on white, with headings and paragraph breaks."""
    width, height = size
    page = np.full((height, width), 255, np.uint8)
    scale = width / A4_300[0]
    margin = int(230 * scale)
    y = int(260 * scale)
    gh, gw = glyphs[0].shape
    while y < height - margin - gh * 2:
        heading = rng.random() < 0.08
        bank = glyphs
        if heading:
            bank = [np.asarray(Image.fromarray(g).resize((int(gw * 1.6), int(gh * 1.6)))) for g in glyphs[:20]]
        bh, bw = bank[0].shape
        x = margin
        line_end = width - margin - (int(rng.uniform(0, 900 * scale)) if rng.random() < 0.15 else 0)
        while True:
            word = int(rng.integers(2, 10))
            if x + word * (bw + 3) > line_end:
                break
            for _ in range(word):
                g = bank[int(rng.integers(0, len(bank)))]
                region = page[y:y + bh, x:x + bw]
                np.minimum(region, g, out=region)
                x += bw + 3
            x += int(bw * 0.8)
        y += bh + int(18 * scale) + (int(40 * scale) if heading or rng.random() < 0.1 else 0)
    return page


def photo(rng, h, w, channels):
    """A smooth, photo-like picture: large colour fields with some finer texture."""
    def field(step, weight):
        small = rng.random((max(2, h // step), max(2, w // step), channels)) * 255
        layers = [np.asarray(Image.fromarray(small[:, :, c].astype(np.uint8)).resize((w, h), Image.Resampling.BICUBIC),
                             dtype=np.float32) for c in range(channels)]
        return np.stack(layers, axis=2) * weight
    picture = field(90, 0.7) + field(12, 0.3)
    return np.clip(picture * 0.85 + 20, 0, 255)


def skew(gray, rng, max_degrees=0.35):
    angle = float(rng.uniform(-max_degrees, max_degrees))
    im = Image.fromarray(gray).rotate(angle, resample=Image.Resampling.BILINEAR, fillcolor=255)
    return np.asarray(im)


def to_bilevel(gray, rng):
    """Thresholded scan with dust specks; True is black."""
    black = gray < 150
    h, w = black.shape
    for _ in range(int(rng.integers(80, 250))):
        y, x = int(rng.integers(0, h - 3)), int(rng.integers(0, w - 3))
        black[y:y + int(rng.integers(1, 4)), x:x + int(rng.integers(1, 4))] = True
    return black


def ink_rows(gray):
    rows = np.nonzero((gray < 128).sum(axis=1) > 20)[0]
    return rows


def colour_page(gray, rng, index, with_photo):
    """Tinted paper, dark blue-black ink, highlighter marks, and maybe a colour photo (float RGB)."""
    g = gray.astype(np.float32) / 255.0
    paper = np.array([241, 237, 228], np.float32)
    ink = np.array([32, 34, 48], np.float32)
    rgb = ink + g[:, :, None] * (paper - ink)
    h, w = gray.shape
    rows = ink_rows(gray)
    if len(rows):
        for _ in range(3):
            y = int(rows[int(rng.integers(0, len(rows)))])
            x0 = int(rng.integers(150, w // 2))
            x1 = min(w - 150, x0 + int(rng.integers(300, 1200)))
            rgb[max(0, y - 22):y + 22, x0:x1] *= np.array([1.0, 0.95, 0.45], np.float32)
    if with_photo:
        ph, pw = int(h * 0.22), int(w * 0.55)
        y0, x0 = int(h * (0.25 + 0.4 * rng.random())), int((w - pw) * rng.random())
        y0 = min(y0, h - ph - 10)
        rgb[y0:y0 + ph, x0:x0 + pw] = photo(rng, ph, pw, 3)
    return rgb


def gray_page(gray, rng, with_photo):
    g = 30 + gray.astype(np.float32) * (206 / 255)
    h, w = gray.shape
    if with_photo:
        ph, pw = int(h * 0.22), int(w * 0.55)
        y0, x0 = int(h * (0.25 + 0.4 * rng.random())), int((w - pw) * rng.random())
        y0 = min(y0, h - ph - 10)
        g[y0:y0 + ph, x0:x0 + pw] = photo(rng, ph, pw, 1)[:, :, 0]
    return g


def with_noise(samples, rng, sigma=2.0):
    noisy = samples + rng.normal(0.0, sigma, samples.shape).astype(np.float32)
    return np.clip(np.rint(noisy), 0, 255).astype(np.uint8)


def palette_entries():
    """A 6x6x6 colour cube and a 40-step gray ramp: 256 entries."""
    levels = [0, 51, 102, 153, 204, 255]
    entries = [(r, g, b) for r in levels for g in levels for b in levels]
    entries += [(v, v, v) for v in np.linspace(8, 248, 40).astype(int)]
    return np.array(entries, np.uint8)


# ---------------------------------------------------------------------------------------------
# PNM files

def write_pbm(path, black):
    h, w = black.shape
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (w, h))
        f.write(np.packbits(black, axis=1).tobytes())


def write_pgm(path, gray):
    h, w = gray.shape
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h))
        f.write(np.ascontiguousarray(gray, np.uint8).tobytes())


def write_ppm(path, rgb):
    h, w, _ = rgb.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(np.ascontiguousarray(rgb, np.uint8).tobytes())


def read_pnm(path):
    with Image.open(path) as im:
        return np.asarray(im).copy()


# ---------------------------------------------------------------------------------------------
# Generation

class Source:
    """Hands out base pages: rendered PDF pages while there are good ones, synthetic ones after."""

    def __init__(self, synthetic, tmp):
        self.tmp = tmp
        self.pages = []          # (pdf, page number)
        if not synthetic:
            for pdf in find_pdfs():
                n = pdf_page_count(pdf)
                self.pages += [(pdf, p) for p in range(1, n + 1)]
        self.glyphs = None
        self.used = []            # description of each accepted page, in order
        self.cursor = 0

    def next_page(self, rng):
        """Returns (A4 gray page, description, source key) of the next page with enough ink."""
        while self.cursor < len(self.pages):
            pdf, number = self.pages[self.cursor]
            self.cursor += 1
            try:
                gray = fit(render_pdf_page(pdf, number, 300, 300, self.tmp), A4_300)
            except (OSError, subprocess.SubprocessError):
                continue
            if (gray < 128).mean() >= 0.01:
                return gray, "%s page %d" % (pdf, number), (pdf, number)
        if self.glyphs is None:
            self.glyphs = glyph_bank(np.random.default_rng(SEED))
        return synthetic_text_page(rng, self.glyphs, A4_300), "synthetic text page", None

    def fax_page(self, key, rng):
        if key is not None:
            return fit(render_pdf_page(key[0], key[1], 204, 196, self.tmp), FAX)
        if self.glyphs is None:
            self.glyphs = glyph_bank(np.random.default_rng(SEED))
        # Fax pages are sent at a coarser resolution: the same glyphs look bigger.
        return synthetic_text_page(rng, self.glyphs, FAX)


def make_page_images(work, count, fax_count, synthetic, kinds, log):
    """Writes pages/<kind>/NNN.pnm for the kinds needed; returns the content description."""
    pal = palette_entries()
    pal_image = Image.new("P", (1, 1))
    pal_image.putpalette(pal.tobytes())
    for kind in kinds:
        os.makedirs(os.path.join(work, "pages", kind), exist_ok=True)
    with open(os.path.join(work, "pages", "palette.pal"), "wb") as f:
        f.write(pal.tobytes())
    described = []
    with tempfile.TemporaryDirectory() as tmp:
        source = Source(synthetic, tmp)
        for i in range(max(count, fax_count)):
            rng = np.random.default_rng(SEED + i)
            base, description, key = source.next_page(rng)
            described.append(description)
            log("  page %3d: %s" % (i + 1, description))
            name = "%03d.pnm" % (i + 1)
            if i < count:
                scanned = skew(base, rng)
                if "bilevel" in kinds:
                    write_pbm(os.path.join(work, "pages", "bilevel", name), to_bilevel(scanned, rng))
                with_photo = i % 2 == 1
                if "gray" in kinds:
                    write_pgm(os.path.join(work, "pages", "gray", name),
                              with_noise(gray_page(scanned, rng, with_photo), rng))
                if "rgb" in kinds or "palette" in kinds:
                    colour = colour_page(scanned, rng, i, with_photo)
                    if "rgb" in kinds:
                        write_ppm(os.path.join(work, "pages", "rgb", name), with_noise(colour, rng))
                    if "palette" in kinds:
                        clean = Image.fromarray(np.clip(np.rint(colour), 0, 255).astype(np.uint8), "RGB")
                        indices = clean.quantize(palette=pal_image, dither=Image.Dither.NONE)
                        write_pgm(os.path.join(work, "pages", "palette", name), np.asarray(indices))
                    del colour
            if i < fax_count and "fax" in kinds:
                fax = skew(source.fax_page(key, rng), rng)
                write_pbm(os.path.join(work, "pages", "fax", name), to_bilevel(fax, rng))
    return described


def write_class(work, make_tiff, letter, pages, long_pages, log):
    cls = CLASSES[letter]
    page_files = [os.path.join(work, "pages", cls["kind"], "%03d.pnm" % (i + 1)) for i in range(pages)]
    extra = ["--palette", os.path.join(work, "pages", "palette.pal")] if cls["kind"] == "palette" else []
    result = {"title": cls["title"], "layout": cls["layout"], "pages": pages, "long_pages": long_pages}
    for suffix, count in (("", pages), ("-long", long_pages)):
        folder = os.path.join(work, "classes", letter + suffix)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        path = os.path.join(folder, "doc.tif")
        bigtiff = bool(suffix) and result["bytes"] * count / pages > CLASSIC_TIFF_LIMIT
        if suffix:
            # The long document repeats the short one's coded pages.
            short = os.path.join(work, "classes", letter, "doc.tif")
            cmd = [make_tiff, "--copy-from", short, "--count", str(count)]
        else:
            cmd = [make_tiff, "--layout", cls["layout"]] + extra + page_files
        subprocess.run(cmd + ["--out", path] + (["--bigtiff"] if bigtiff else []), check=True)
        coded = check_layout(path, letter, count)
        check_samples(path, letter, page_files[0], [0] + ([pages] if count > pages else []))
        key = "long_" if suffix else ""
        result[key + "bytes"] = os.path.getsize(path)
        result[key + "coded_bytes"] = coded
        result[key + "bigtiff"] = bigtiff
        log("  class %s%s: %d pages, %.1f MB%s" % (letter, suffix, count, result[key + "bytes"] / 1e6,
                                                  " (BigTIFF)" if bigtiff else ""))
    if cls["compression"] == 4 and cls["rows"] != "page":
        # What the same pages take as one Group 4 stream each: the size to compare a re-coded
        # many-strip page with.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "one-strip.tif")
            subprocess.run([make_tiff, "--layout", "g4-one-strip", "--out", path] + page_files, check=True)
            result["one_stream_bytes"] = check_layout(path, "a", pages)
    return result


def write_folder(work, make_tiff, letter, files, log):
    """A folder of `files` one-page files cycling through the pages of class `letter`'s short
    document, each page's coded strips copied as they are; every file is read back and checked
    (layout, coded data identical to its source page's, and the first round of pages decoded and
    compared with the source's). Writes folders/<letter>-<files>.json last."""
    source = os.path.join(work, "classes", letter, "doc.tif")
    if not os.path.exists(source):
        raise SystemExit("%s is missing: generate class %s first" % (source, letter))
    folder = os.path.join(work, "folders", "%s-%d" % (letter, files))
    stamp = folder + ".json"
    if os.path.exists(stamp):
        os.remove(stamp)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([make_tiff, "--split-from", source, "--count", str(files), "--out-dir", folder], check=True)
    with tifffile.TiffFile(source) as tif:
        source_pages = [coded_data(tif, page) for page in tif.pages]
    names = sorted(os.listdir(folder))
    if len(names) != files:
        raise SystemExit("%s: %d files, expected %d" % (folder, len(names), files))
    total = 0
    for index, name in enumerate(names):
        path = os.path.join(folder, name)
        check_layout(path, letter, 1)
        with tifffile.TiffFile(path) as tif:
            if coded_data(tif, tif.pages[0]) != source_pages[index % len(source_pages)]:
                raise SystemExit("%s: coded data differs from page %d of %s"
                                 % (path, index % len(source_pages) + 1, source))
        total += os.path.getsize(path)
    with Image.open(source) as whole:
        for index in range(min(files, len(source_pages))):
            whole.seek(index)
            with Image.open(os.path.join(folder, names[index])) as one:
                if not np.array_equal(np.asarray(one), np.asarray(whole)):
                    raise SystemExit("%s does not decode to page %d of %s" % (names[index], index + 1, source))
    info = {"letter": letter, "title": CLASSES[letter]["title"], "files": files, "bytes": total,
            "source_bytes": os.path.getsize(source), "source_mtime_ns": os.stat(source).st_mtime_ns}
    with open(stamp + ".tmp", "w") as f:
        json.dump(info, f, indent=1)
    os.replace(stamp + ".tmp", stamp)
    log("  folder %s-%d: %d one-page files, %.1f MB" % (letter, files, files, total / 1e6))
    return info


def coded_data(tif, page):
    """A page's coded strips, joined."""
    handle = tif.filehandle
    data = b""
    for offset, count in zip(page.dataoffsets, page.databytecounts):
        handle.seek(offset)
        data += handle.read(count)
    return data


def check_layout(path, letter, expected_pages):
    """Reads a class file back and checks every page's layout; returns the sum of its coded bytes."""
    cls = CLASSES[letter]
    coded = 0
    with tifffile.TiffFile(path) as tif:
        if len(tif.pages) != expected_pages:
            raise SystemExit("%s: %d pages, expected %d" % (path, len(tif.pages), expected_pages))
        for number, page in enumerate(tif.pages, 1):
            tags = page.tags
            width, height = FAX if cls["kind"] == "fax" else A4_300
            rows = {"page": height, "default": None}.get(cls["rows"], cls["rows"])
            got = {
                "size": (tags["ImageWidth"].value, tags["ImageLength"].value),
                "compression": int(tags["Compression"].value),
                "photometric": int(tags["PhotometricInterpretation"].value),
                "bits": page.bitspersample,
                "spp": page.samplesperpixel,
                "predictor": int(tags["Predictor"].value) if "Predictor" in tags else 1,
                "subsampling": tuple(tags["YCbCrSubSampling"].value) if "YCbCrSubSampling" in tags else None,
                "t4options": int(tags["T4Options"].value) if "T4Options" in tags else None,
            }
            want = {
                "size": (width, height), "compression": cls["compression"],
                "photometric": cls["photometric"], "bits": cls["bits"], "spp": cls["spp"],
                "predictor": cls.get("predictor", 1), "subsampling": cls.get("subsampling"),
                "t4options": cls.get("t4options"),
            }
            if rows is not None:
                got["rows"] = int(tags["RowsPerStrip"].value)
                want["rows"] = rows
            if got != want:
                raise SystemExit("%s page %d has layout %s, expected %s" % (path, number, got, want))
            coded += sum(int(n) for n in tags["StripByteCounts"].value)
    return coded


def check_samples(path, letter, first_page_file, page_indexes):
    """Decodes pages (PIL, through libtiff) that hold the first page image and compares them with it."""
    expected = read_pnm(first_page_file)
    with Image.open(path) as im:
        for index in page_indexes:
            im.seek(index)
            got = np.asarray(im)   # bilevel pages come back as luminance (True = white), as from the PBM
            if got.shape != expected.shape:
                raise SystemExit("%s: page %d decodes to shape %s, expected %s"
                                 % (path, index + 1, got.shape, expected.shape))
            if CLASSES[letter]["compression"] == 7:
                diff = np.abs(got.astype(int) - expected.astype(int)).mean()
                if diff > 6:
                    raise SystemExit("%s: JPEG page %d differs by %.2f on average" % (path, index + 1, diff))
            elif not np.array_equal(got, expected):
                raise SystemExit("%s: page %d does not decode to the samples written" % (path, index + 1))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default=os.path.join(here, "work"), help="output folder (default bench/work)")
    parser.add_argument("--make-tiff", required=True, help="the make_tiff program (built by run.py)")
    parser.add_argument("--pages", type=int, default=20, help="pages of a short document (default 20)")
    parser.add_argument("--long-pages", type=int, default=200, help="pages of a long document (default 200)")
    parser.add_argument("--fax-pages", type=int, default=50, help="pages of the short fax document (default 50)")
    parser.add_argument("--classes", default="abcdefgh", help="class letters to make (default all)")
    parser.add_argument("--synthetic", action="store_true", help="synthetic pages only, no PDF rendering")
    parser.add_argument("--keep-pages", action="store_true", help="keep the PNM page images in pages/")
    parser.add_argument("--folder", metavar="LETTER",
                        help="only write the folder of one-page files of this class (its document must exist)")
    parser.add_argument("--files", type=int, default=1000, help="files in that folder (default 1000)")
    args = parser.parse_args()

    if args.folder is not None:
        if args.folder not in CLASSES or args.files < 1:
            parser.error("--folder needs a class letter and --files at least 1")
        write_folder(args.work, args.make_tiff, args.folder, args.files, lambda text: print(text, flush=True))
        return 0

    letters = [c for c in args.classes if c in CLASSES]
    if not letters or args.pages < 1 or args.fax_pages < 1 or args.long_pages < 1:
        parser.error("nothing to make")
    log = lambda text: print(text, flush=True)
    os.makedirs(args.work, exist_ok=True)
    manifest_path = os.path.join(args.work, "manifest.json")
    if os.path.exists(manifest_path):
        os.remove(manifest_path)

    kinds = sorted({CLASSES[c]["kind"] for c in letters})
    log("rendering page images into %s" % os.path.join(args.work, "pages"))
    fax_count = args.fax_pages if "fax" in kinds else 0
    count = args.pages if kinds != ["fax"] else 0
    content = make_page_images(args.work, count, fax_count, args.synthetic, kinds, log)

    classes = {}
    log("writing the class documents")
    for letter in letters:
        pages = args.fax_pages if CLASSES[letter]["kind"] == "fax" else args.pages
        classes[letter] = write_class(args.work, args.make_tiff, letter, pages, args.long_pages, log)

    manifest = {
        "settings": {"pages": args.pages, "long_pages": args.long_pages, "fax_pages": args.fax_pages,
                     "synthetic": args.synthetic, "classes": "".join(letters)},
        "content": content,
        "classes": classes,
    }
    with open(manifest_path + ".tmp", "w") as f:
        json.dump(manifest, f, indent=1)
    os.replace(manifest_path + ".tmp", manifest_path)
    if not args.keep_pages:
        shutil.rmtree(os.path.join(args.work, "pages"))
    log("done: %s" % manifest_path)


if __name__ == "__main__":
    sys.exit(main())
