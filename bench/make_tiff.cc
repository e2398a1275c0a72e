// make_tiff: writes benchmark pages into one multi-page TIFF file with an exact layout
// (compression, strip height, photometric, predictor, subsampling), through libtiff.
//
//   make_tiff --layout NAME --out FILE [--palette FILE] [--repeat N] [--jpeg-quality Q]
//             [--bigtiff] PAGE.pnm...
//
//   make_tiff --copy-from FILE --count N --out FILE [--bigtiff]
//
//   make_tiff --split-from FILE --count N --out-dir DIR
//
// Pages are binary PNM files: P4 for bilevel layouts (1 = black, as in a MinIsWhite TIFF),
// P5 for gray and palette layouts (for palette ones the bytes are colour indices and --palette
// names 768 bytes of RGB entries), P6 for RGB layouts. The page list is written --repeat times
// in order, so a long document repeats the same pages. --copy-from makes such a long document
// faster: it cycles through the pages of a file already written, copying their coded strips.
// --split-from cycles through them the same way into N one-page files, DIR/0000.tif onwards (as
// many digits as N - 1 needs, at least four), for a folder of single-page scans.

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum class PixelKind { bilevel, gray, rgb };

struct Layout {
  const char* name;
  PixelKind kind;
  uint16_t compression;
  uint16_t photometric;
  uint32_t rows_per_strip;  // 0: one strip per page; UINT32_MAX: libtiff's default (~8 KiB strips)
  uint16_t predictor;       // 0: tag not written
  bool palette;
  bool g3_2d;
  float resolution_x;
  float resolution_y;
};

constexpr uint32_t kDefaultStrip = UINT32_MAX;

const Layout kLayouts[] = {
    {"g4-one-strip", PixelKind::bilevel, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 0, 0, false,
     false, 300, 300},
    {"g4-64-rows", PixelKind::bilevel, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 64, 0, false,
     false, 300, 300},
    {"gray-lzw-pred2", PixelKind::gray, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 3, 2, false, false,
     300, 300},
    {"rgb-jpeg-ycbcr22", PixelKind::rgb, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 0, 0, false, false, 300,
     300},
    {"rgb-deflate-pred2", PixelKind::rgb, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 512, 2, false,
     false, 300, 300},
    {"rgb-none", PixelKind::rgb, COMPRESSION_NONE, PHOTOMETRIC_RGB, kDefaultStrip, 0, false, false,
     300, 300},
    {"palette-packbits", PixelKind::gray, COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE, kDefaultStrip, 0,
     true, false, 300, 300},
    {"fax-g3-2d", PixelKind::bilevel, COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, 0, 0, false, true,
     204, 196},
};

struct Image {
  PixelKind kind = PixelKind::gray;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<unsigned char> samples;  // rows of (width * bits + 7) / 8 bytes
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "make_tiff: %s\n", message.c_str());
  std::exit(1);
}

std::vector<unsigned char> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path + ": " + std::strerror(errno));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a whitespace-separated decimal field of a PNM header, skipping comments.
uint32_t pnm_number(const std::vector<unsigned char>& bytes, size_t& pos, const std::string& path) {
  for (;;) {
    while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
    if (pos < bytes.size() && bytes[pos] == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      continue;
    }
    break;
  }
  uint64_t value = 0;
  size_t digits = 0;
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && digits < 10) {
    value = value * 10 + static_cast<uint64_t>(bytes[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || value == 0 || value > 1000000) fail("bad PNM header in " + path);
  return static_cast<uint32_t>(value);
}

Image read_pnm(const std::string& path) {
  std::vector<unsigned char> bytes = read_whole_file(path);
  if (bytes.size() < 3 || bytes[0] != 'P') fail(path + " is not a binary PNM file");
  Image image;
  switch (bytes[1]) {
    case '4': image.kind = PixelKind::bilevel; break;
    case '5': image.kind = PixelKind::gray; break;
    case '6': image.kind = PixelKind::rgb; break;
    default: fail(path + " is not a P4, P5 or P6 file");
  }
  size_t pos = 2;
  image.width = pnm_number(bytes, pos, path);
  image.height = pnm_number(bytes, pos, path);
  if (image.kind != PixelKind::bilevel && pnm_number(bytes, pos, path) != 255) {
    fail(path + " must have 8-bit samples");
  }
  ++pos;  // the single whitespace byte before the samples
  const uint64_t row_bytes = image.kind == PixelKind::bilevel ? (image.width + 7u) / 8u
                             : image.kind == PixelKind::gray  ? image.width
                                                              : uint64_t{image.width} * 3u;
  const uint64_t size = row_bytes * image.height;
  if (pos > bytes.size() || bytes.size() - pos < size) fail(path + " is truncated");
  image.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                       bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
  return image;
}

std::vector<uint16_t> read_palette(const std::string& path) {
  std::vector<unsigned char> bytes = read_whole_file(path);
  if (bytes.size() != 768) fail(path + " must hold 256 RGB entries (768 bytes)");
  std::vector<uint16_t> map(768);
  // TIFF colour maps hold 16-bit values, all reds, then all greens, then all blues.
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      map[c * 256 + i] = static_cast<uint16_t>(bytes[i * 3 + c] * 257u);
    }
  }
  return map;
}

void write_page(TIFF* tif, const Layout& layout, const Image& image, const std::vector<uint16_t>& palette,
                int jpeg_quality, uint16_t page, uint16_t page_count) {
  const uint16_t samples_per_pixel = image.kind == PixelKind::rgb ? 3 : 1;
  const uint16_t bits = image.kind == PixelKind::bilevel ? 1 : 8;
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples_per_pixel);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, layout.resolution_x);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, layout.resolution_y);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, page_count);
  TIFFSetField(tif, TIFFTAG_SOFTWARE, "tessconv benchmark page generator");
  if (layout.predictor != 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, layout.predictor);
  if (layout.g3_2d) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t{GROUP3OPT_2DENCODING});
  if (layout.palette) {
    TIFFSetField(tif, TIFFTAG_COLORMAP, palette.data(), palette.data() + 256, palette.data() + 512);
  }
  if (layout.compression == COMPRESSION_JPEG) {
    // The codec takes RGB rows and stores YCbCr with 2x2 chroma subsampling.
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpeg_quality);
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t{2}, uint16_t{2});
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  uint32_t rows_per_strip = layout.rows_per_strip;
  if (rows_per_strip == 0) rows_per_strip = image.height;
  if (rows_per_strip == kDefaultStrip) rows_per_strip = TIFFDefaultStripSize(tif, 0);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);

  const size_t row_bytes = image.samples.size() / image.height;
  const uint32_t strips = (image.height + rows_per_strip - 1) / rows_per_strip;
  for (uint32_t s = 0; s < strips; ++s) {
    const uint32_t first_row = s * rows_per_strip;
    const uint32_t rows = std::min(rows_per_strip, image.height - first_row);
    auto* data = const_cast<unsigned char*>(image.samples.data() + size_t{first_row} * row_bytes);
    if (TIFFWriteEncodedStrip(tif, s, data, static_cast<tmsize_t>(size_t{rows} * row_bytes)) < 0) {
      fail("writing strip " + std::to_string(s) + " failed");
    }
  }
  if (!TIFFWriteDirectory(tif)) fail("writing the page directory failed");
}

// Writes the current page of `in` to `out` as page `page` of `count`, copying its coded strips
// as they are.
void copy_page(TIFF* in, TIFF* out, const std::string& source, uint32_t page, uint32_t count,
               std::vector<unsigned char>& strip) {
  uint32_t width = 0, height = 0, rows_per_strip = 0;
  uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, resolution_unit = RESUNIT_INCH;
  float x_resolution = 0, y_resolution = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(in, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(in, TIFFTAG_XRESOLUTION, &x_resolution);
  TIFFGetField(in, TIFFTAG_YRESOLUTION, &y_resolution);
  TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &resolution_unit);

  TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(out, TIFFTAG_XRESOLUTION, x_resolution);
  TIFFSetField(out, TIFFTAG_YRESOLUTION, y_resolution);
  TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, resolution_unit);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  TIFFSetField(out, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(count));
  TIFFSetField(out, TIFFTAG_SOFTWARE, "tessconv benchmark page generator");
  uint16_t predictor = 0;
  if (TIFFGetField(in, TIFFTAG_PREDICTOR, &predictor)) TIFFSetField(out, TIFFTAG_PREDICTOR, predictor);
  uint32_t g3_options = 0;
  if (TIFFGetField(in, TIFFTAG_GROUP3OPTIONS, &g3_options)) TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, g3_options);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue)) TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
  uint16_t sub_h = 0, sub_v = 0;
  if (photometric == PHOTOMETRIC_YCBCR && TIFFGetField(in, TIFFTAG_YCBCRSUBSAMPLING, &sub_h, &sub_v)) {
    TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, sub_h, sub_v);
  }
  float* reference = nullptr;
  if (TIFFGetField(in, TIFFTAG_REFERENCEBLACKWHITE, &reference)) {
    TIFFSetField(out, TIFFTAG_REFERENCEBLACKWHITE, reference);
  }
  uint32_t tables_size = 0;
  void* tables = nullptr;
  if (compression == COMPRESSION_JPEG && TIFFGetField(in, TIFFTAG_JPEGTABLES, &tables_size, &tables)) {
    TIFFSetField(out, TIFFTAG_JPEGTABLES, tables_size, tables);
  }

  const uint32_t strips = TIFFNumberOfStrips(in);
  for (uint32_t s = 0; s < strips; ++s) {
    const tmsize_t size = TIFFRawStripSize(in, s);
    if (size <= 0) fail("bad strip in " + source);
    strip.resize(static_cast<size_t>(size));
    if (TIFFReadRawStrip(in, s, strip.data(), size) != size || TIFFWriteRawStrip(out, s, strip.data(), size) != size) {
      fail("copying strip " + std::to_string(s) + " failed");
    }
  }
  if (!TIFFWriteDirectory(out)) fail("writing the page directory failed");
}

// Opens `source`, or fails.
TIFF* open_source(const std::string& source) {
  TIFF* in = TIFFOpen(source.c_str(), "r");
  if (in == nullptr) fail("cannot open " + source);
  return in;
}

// Moves `in` to the next page, back to the first after the last.
void next_page(TIFF* in, const std::string& source) {
  if (!TIFFReadDirectory(in) && !TIFFSetDirectory(in, 0)) fail("cannot reread " + source);
}

// Writes `count` pages by cycling through the pages of `source`, copying each page's coded strips
// as they are: a long document made of the same pages without encoding them again.
void copy_pages(TIFF* out, const std::string& source, uint32_t count) {
  TIFF* in = open_source(source);
  std::vector<unsigned char> strip;
  for (uint32_t page = 0; page < count; ++page) {
    if (page > 0) next_page(in, source);
    copy_page(in, out, source, page, count, strip);
  }
  TIFFClose(in);
}

// Writes `count` one-page files into `folder`, cycling through the pages of `source` as
// copy_pages does.
void split_pages(const std::string& source, uint32_t count, const std::string& folder) {
  TIFF* in = open_source(source);
  std::vector<unsigned char> strip;
  const size_t digits = std::max<size_t>(4, std::to_string(count - 1).size());
  for (uint32_t file = 0; file < count; ++file) {
    if (file > 0) next_page(in, source);
    const std::string number = std::to_string(file);
    const std::string path = folder + "/" + std::string(digits - number.size(), '0') + number + ".tif";
    TIFF* out = TIFFOpen(path.c_str(), "w");
    if (out == nullptr) fail("cannot create " + path);
    copy_page(in, out, source, 0, 1, strip);
    TIFFClose(out);
  }
  TIFFClose(in);
}

}  // namespace

int main(int argc, char** argv) {
  std::string layout_name, out_path, palette_path;
  int repeat = 1;
  int jpeg_quality = 80;
  bool bigtiff = false;
  std::string copy_from, split_from, out_dir;
  int copy_count = 0;
  std::vector<std::string> pages;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--layout") layout_name = value();
    else if (arg == "--out") out_path = value();
    else if (arg == "--palette") palette_path = value();
    else if (arg == "--repeat") repeat = std::atoi(value().c_str());
    else if (arg == "--jpeg-quality") jpeg_quality = std::atoi(value().c_str());
    else if (arg == "--bigtiff") bigtiff = true;
    else if (arg == "--copy-from") copy_from = value();
    else if (arg == "--split-from") split_from = value();
    else if (arg == "--out-dir") out_dir = value();
    else if (arg == "--count") copy_count = std::atoi(value().c_str());
    else if (!arg.empty() && arg[0] == '-') fail("unknown option " + arg);
    else pages.push_back(arg);
  }
  if (!split_from.empty()) {
    if (out_dir.empty() || copy_count < 1 || !pages.empty()) {
      fail("--split-from needs --out-dir, a --count of at least 1, and no page files");
    }
    split_pages(split_from, static_cast<uint32_t>(copy_count), out_dir);
    return 0;
  }
  if (!copy_from.empty()) {
    if (out_path.empty() || copy_count < 1 || copy_count > 65535 || !pages.empty()) {
      fail("--copy-from needs --out, a --count from 1 to 65535, and no page files");
    }
    TIFF* tif = TIFFOpen(out_path.c_str(), bigtiff ? "w8" : "w");
    if (tif == nullptr) fail("cannot create " + out_path);
    copy_pages(tif, copy_from, static_cast<uint32_t>(copy_count));
    TIFFClose(tif);
    return 0;
  }
  const Layout* layout = nullptr;
  for (const Layout& candidate : kLayouts) {
    if (layout_name == candidate.name) layout = &candidate;
  }
  if (layout == nullptr) fail("unknown --layout '" + layout_name + "'");
  if (out_path.empty() || pages.empty()) fail("need --out and at least one page");
  if (repeat < 1 || pages.size() * static_cast<size_t>(repeat) > 65535) fail("bad --repeat");
  if (layout->palette == palette_path.empty()) fail("--palette is needed exactly for palette layouts");
  const std::vector<uint16_t> palette = layout->palette ? read_palette(palette_path) : std::vector<uint16_t>{};

  TIFF* tif = TIFFOpen(out_path.c_str(), bigtiff ? "w8" : "w");
  if (tif == nullptr) fail("cannot create " + out_path);
  const auto page_count = static_cast<uint16_t>(pages.size() * static_cast<size_t>(repeat));
  uint16_t page = 0;
  for (int r = 0; r < repeat; ++r) {
    for (const std::string& path : pages) {
      const Image image = read_pnm(path);
      if (image.kind != layout->kind) fail(path + " has the wrong PNM type for layout " + layout_name);
      write_page(tif, *layout, image, palette, jpeg_quality, page++, page_count);
    }
  }
  TIFFClose(tif);
  return 0;
}
