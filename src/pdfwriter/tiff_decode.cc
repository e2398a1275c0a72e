#include "pdfwriter/tiff_decode.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdfwriter/import_limits.h"

namespace tessconv::pdfw {

namespace {

bool pdf_depth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// ICC profiles go in only when their colour space is the image's: a profile whose component
// count disagrees with the image makes readers reject the image.
bool icc_matches(const std::vector<std::uint8_t>& icc, ColorFamily family) {
  if (icc.size() < 132 || std::memcmp(&icc[36], "acsp", 4) != 0) return false;
  const std::uint32_t declared = (std::uint32_t{icc[0]} << 24) | (std::uint32_t{icc[1]} << 16) |
                                 (std::uint32_t{icc[2]} << 8) | icc[3];
  if (declared > icc.size() || declared < 132) return false;
  const char* want = family == ColorFamily::device_gray  ? "GRAY"
                     : family == ColorFamily::device_rgb ? "RGB "
                     : family == ColorFamily::device_cmyk ? "CMYK"
                                                          : nullptr;
  return want != nullptr && std::memcmp(&icc[16], want, 4) == 0;
}

// The alpha sample among the extra samples, and whether colour is pre-multiplied by it.
void find_alpha(const TiffPageInfo& info, int color_channels, PageColor* c) {
  for (std::size_t k = 0; k < info.extra_samples.size(); ++k) {
    const int sample = color_channels + static_cast<int>(k);
    if (sample >= info.spp) break;
    if (info.extra_samples[k] == EXTRASAMPLE_ASSOCALPHA ||
        info.extra_samples[k] == EXTRASAMPLE_UNASSALPHA) {
      c->alpha_sample = sample;
      c->premultiplied = info.extra_samples[k] == EXTRASAMPLE_ASSOCALPHA;
      return;
    }
  }
  // RGB with a fourth sample and no ExtraSamples tag: libtiff (and the writers it follows)
  // read the fourth sample as associated alpha.
  if (info.extra_samples.empty() && info.photometric == PHOTOMETRIC_RGB && info.spp == 4 &&
      color_channels == 3) {
    c->alpha_sample = 3;
    c->premultiplied = true;
  }
}

}  // namespace

bool describe_page_color(TIFF* tif, const TiffPageInfo& info, PageColor* out,
                         std::string* error) {
  PageColor c;
  if (info.sample_format == SAMPLEFORMAT_IEEEFP || info.sample_format == SAMPLEFORMAT_COMPLEXINT ||
      info.sample_format == SAMPLEFORMAT_COMPLEXIEEEFP) {
    *error = "floating-point and complex samples are not supported";
    return false;
  }
  const bool gray = info.photometric == PHOTOMETRIC_MINISBLACK ||
                    info.photometric == PHOTOMETRIC_MINISWHITE;
  // libtiff's RGBA conversion is the one decoder for old-style JPEG (it cannot be read by
  // scanline) and for subsampled YCbCr that is not JPEG-compressed.
  const bool ycbcr_via_rgba =
      info.photometric == PHOTOMETRIC_YCBCR &&
      !(info.compression == COMPRESSION_JPEG && info.planar == PLANARCONFIG_CONTIG);
  if (info.compression == COMPRESSION_OJPEG || ycbcr_via_rgba ||
      info.photometric == PHOTOMETRIC_LOGL || info.photometric == PHOTOMETRIC_LOGLUV) {
    c.via_rgba = true;
    const bool one_channel = gray || info.photometric == PHOTOMETRIC_LOGL;
    c.space.family = one_channel ? ColorFamily::device_gray : ColorFamily::device_rgb;
    c.tiff_channels = c.space.components();
    *out = std::move(c);
    return true;
  }

  int channels = 0;
  bool inverted = false;  // sample 0 is full intensity (white-is-zero, ink amounts)
  switch (info.photometric) {
    case PHOTOMETRIC_MINISWHITE:
      inverted = true;
      [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
      c.space.family = ColorFamily::device_gray;
      channels = 1;
      break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:  // JPEG-compressed: libtiff's JPEG codec hands out RGB
      c.space.family = ColorFamily::device_rgb;
      channels = 3;
      break;
    case PHOTOMETRIC_PALETTE:
      c.space.family = ColorFamily::device_rgb;
      channels = 1;
      break;
    case PHOTOMETRIC_SEPARATED: {
      if (info.inkset != INKSET_CMYK) {
        *error = "separated page with an ink set other than CMYK";
        return false;
      }
      std::uint16_t inks = 4;
      if (!TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inks)) {
        inks = static_cast<std::uint16_t>(
            std::max<int>(1, info.spp - static_cast<int>(info.extra_samples.size())));
      }
      if (inks == 4) {
        c.space.family = ColorFamily::device_cmyk;
      } else if (inks == 3) {  // cyan, magenta, yellow: the complements of red, green, blue
        c.space.family = ColorFamily::device_rgb;
        inverted = true;
      } else if (inks == 1) {  // one ink: darker as the sample grows
        c.space.family = ColorFamily::device_gray;
        inverted = true;
      } else {
        *error = "separated page with " + std::to_string(inks) + " inks";
        return false;
      }
      channels = inks;
      break;
    }
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB: {
      if (info.bits != 8 && info.bits != 16) {
        *error = "Lab pages need 8 or 16 bits per sample";
        return false;
      }
      c.space.family = ColorFamily::lab;
      float* wp = nullptr;
      if (TIFFGetFieldDefaulted(tif, TIFFTAG_WHITEPOINT, &wp) && wp != nullptr && wp[1] > 0) {
        // Chromaticity (x, y) to the XYZ of a white of luminance 1.
        c.space.white_point = {wp[0] / wp[1], 1.0, (1.0 - wp[0] - wp[1]) / wp[1]};
      }
      channels = 3;
      break;
    }
    default:
      *error = "unsupported photometric interpretation " + std::to_string(info.photometric);
      return false;
  }
  if (info.spp < channels) {
    *error = "the page has fewer samples than its colour model needs";
    return false;
  }
  c.tiff_channels = channels;
  find_alpha(info, channels, &c);

  if (info.photometric == PHOTOMETRIC_PALETTE) {
    if (info.bits > 16) {
      *error = "palette pages need at most 16 bits per sample";
      return false;
    }
    std::uint16_t* r = nullptr;
    std::uint16_t* g = nullptr;
    std::uint16_t* b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || r == nullptr || g == nullptr ||
        b == nullptr) {
      *error = "palette page without a colour map";
      return false;
    }
    // Colour maps hold 16-bit values; some writers store 8-bit values in them (v, not v x 257):
    // a map whose entries all lie below 256 is read as such.
    const std::size_t n = std::size_t{1} << info.bits;
    bool eight_bit = true;
    for (std::size_t i = 0; i < n && eight_bit; ++i) eight_bit = r[i] < 256 && g[i] < 256 && b[i] < 256;
    c.space.palette.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t v[3] = {r[i], g[i], b[i]};
      for (int k = 0; k < 3; ++k) {
        c.space.palette[3 * i + k] = static_cast<std::uint8_t>(eight_bit ? v[k] : v[k] >> 8);
      }
    }
    // Indexed colour spaces have at most 256 entries: deeper palettes are looked up on decoding.
  } else {
    // /Decode: the range of each component, reversed where sample 0 is full intensity, and
    // stretched where samples of an odd depth are carried in 8-bit bytes unchanged.
    const bool widened = !pdf_depth(info.bits) && info.bits < 8;
    const double widen = widened ? 255.0 / ((1u << info.bits) - 1) : 1.0;
    bool needed = false;
    std::vector<double> decode;
    for (int k = 0; k < channels; ++k) {
      double lo = 0;
      double hi = 1;
      if (c.space.family == ColorFamily::lab) {
        lo = k == 0 ? 0 : c.space.lab_range[2 * (k - 1)];
        hi = k == 0 ? 100 : c.space.lab_range[2 * (k - 1) + 1];
      }
      if (inverted) std::swap(lo, hi);
      hi = lo + (hi - lo) * widen;
      needed = needed || inverted || widened;
      decode.push_back(lo);
      decode.push_back(hi);
    }
    if (needed) c.decode = std::move(decode);
  }

  if (!info.icc_profile.empty() && !inverted && c.space.family != ColorFamily::lab &&
      icc_matches(info.icc_profile, c.space.family)) {
    c.space.icc_profile = info.icc_profile;
  }
  *out = std::move(c);
  return true;
}

namespace {

// The decoded samples of a page as libtiff hands them out: one buffer per plane, each of
// `height` rows of `row_bytes`.
struct RawPlanes {
  std::vector<std::vector<std::uint8_t>> planes;
  std::size_t row_bytes = 0;
};

std::string libtiff_error(const TiffFile& file, const char* fallback) {
  return file.error().empty() ? std::string(fallback) : file.error();
}

bool read_planes(TiffFile& file, const TiffPageInfo& info, RawPlanes* raw, std::string* error) {
  TIFF* tif = file.tiff();
  const std::uint32_t planes = info.planes();
  const std::uint64_t row_bits =
      std::uint64_t{info.width} * info.samples_in_plane() * info.bits;
  const std::uint64_t row_bytes = (row_bits + 7) / 8;
  if (row_bytes > kMaxDecodedPageBytes || row_bytes * info.height > kMaxDecodedPageBytes / planes) {
    *error = "the page is too large to convert";
    return false;
  }
  const std::uint64_t expected_scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
  if (!info.tiled && expected_scanline != row_bytes) {
    *error = libtiff_error(file, "unsupported sample layout");
    return false;
  }
  raw->row_bytes = static_cast<std::size_t>(row_bytes);
  raw->planes.assign(planes, std::vector<std::uint8_t>(raw->row_bytes * info.height));

  if (!info.tiled) {
    const std::uint32_t rps = info.rows_per_strip;
    const std::uint32_t strips_per_plane = (info.height + rps - 1) / rps;
    if (TIFFNumberOfStrips(tif) < strips_per_plane * planes) {
      *error = "the page has fewer strips than rows";
      return false;
    }
    for (std::uint32_t p = 0; p < planes; ++p) {
      for (std::uint32_t s = 0; s < strips_per_plane; ++s) {
        const std::uint32_t row = s * rps;
        const std::uint32_t rows = std::min(rps, info.height - row);
        const std::size_t want = raw->row_bytes * rows;
        const tmsize_t got =
            TIFFReadEncodedStrip(tif, p * strips_per_plane + s,
                                 raw->planes[p].data() + raw->row_bytes * row,
                                 static_cast<tmsize_t>(want));
        if (got < 0 || static_cast<std::size_t>(got) < want) {
          *error = libtiff_error(file, "cannot decode a strip");
          return false;
        }
      }
    }
    return true;
  }

  const std::uint64_t tile_row_bytes = static_cast<std::uint64_t>(TIFFTileRowSize64(tif));
  const std::uint64_t tile_bytes = static_cast<std::uint64_t>(TIFFTileSize64(tif));
  const std::uint64_t tile_x_bits = std::uint64_t{info.tile_width} * info.samples_in_plane() * info.bits;
  if (tile_row_bytes == 0 || tile_bytes < tile_row_bytes * info.tile_length ||
      tile_bytes > kMaxDecodedPageBytes || tile_x_bits % 8 != 0) {
    *error = libtiff_error(file, "unsupported tile layout");
    return false;
  }
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_bytes));
  for (std::uint32_t p = 0; p < planes; ++p) {
    for (std::uint32_t ty = 0; ty < info.height; ty += info.tile_length) {
      for (std::uint32_t tx = 0; tx < info.width; tx += info.tile_width) {
        const tmsize_t got = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, static_cast<std::uint16_t>(p)),
                                                 tile.data(), static_cast<tmsize_t>(tile_bytes));
        if (got < 0) {
          *error = libtiff_error(file, "cannot decode a tile");
          return false;
        }
        // The tile's columns inside the page, in bits from the row start (tiles are a multiple
        // of 16 pixels wide, so they start on a byte); the page's last byte may be partial.
        const std::uint64_t x_bits = std::uint64_t{tx} * tile_x_bits / info.tile_width;
        const std::uint64_t end_bits =
            std::min<std::uint64_t>(x_bits + tile_x_bits, row_bits);
        const std::size_t n = static_cast<std::size_t>((end_bits - x_bits + 7) / 8);
        const std::uint32_t rows = std::min(info.tile_length, info.height - ty);
        for (std::uint32_t y = 0; y < rows; ++y) {
          std::memcpy(raw->planes[p].data() + (ty + y) * raw->row_bytes + x_bits / 8,
                      tile.data() + y * tile_row_bytes, n);
        }
      }
    }
  }
  return true;
}

// Reads the n-bit sample `index` of a row as libtiff delivers it: 16, 24 and 32-bit samples
// as native integers (libtiff swaps them to the machine's order), all others as a bit string
// from the most significant bit.
inline std::uint32_t sample_at(const std::uint8_t* row, std::size_t index, int bits) {
  switch (bits) {
    case 8:
      return row[index];
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, row + 2 * index, 2);
      return v;
    }
    case 32: {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * index, 4);
      return v;
    }
    case 24: {
      std::uint32_t v = 0;
      std::memcpy(&v, row + 3 * index, 3);  // native (little-endian) order of three bytes
      return v;
    }
    default: {
      std::size_t bit = index * static_cast<std::size_t>(bits);
      std::uint32_t v = 0;
      for (int left = bits; left > 0;) {
        const int in_byte = 8 - static_cast<int>(bit % 8);
        const int take = std::min(in_byte, left);
        const std::uint32_t chunk =
            (row[bit / 8] >> (in_byte - take)) & ((1u << take) - 1);
        v = (v << take) | chunk;
        left -= take;
        bit += static_cast<std::size_t>(take);
      }
      return v;
    }
  }
}

// Packs values of `bits` (1, 2, 4 or 8) into a row from the most significant bit.
class RowPacker {
 public:
  RowPacker(std::uint8_t* row, int bits) : row_(row), bits_(bits) {}
  void put(std::uint32_t v) {
    if (bits_ == 8) {
      row_[pos_++] = static_cast<std::uint8_t>(v);
      return;
    }
    const std::size_t bit = pos_ * static_cast<std::size_t>(bits_);
    const int shift = 8 - static_cast<int>(bit % 8) - bits_;
    row_[bit / 8] = static_cast<std::uint8_t>(row_[bit / 8] | (v << shift));
    ++pos_;
  }

 private:
  std::uint8_t* row_;
  int bits_;
  std::size_t pos_ = 0;
};

// One output channel: which sample of the pixel it comes from and how its value changes.
struct ChannelMap {
  int sample = 0;
  std::uint32_t flip = 0;  // XOR on the raw value: signed to unsigned (top bit)
  int shift = 0;           // right shift after the flip: deeper samples reduced to 8 bits
  bool scale = false;      // odd depths below 8 for alpha: scale to 8 bits
  int in_bits = 8;
};

std::uint32_t map_value(std::uint32_t raw, const ChannelMap& m) {
  std::uint32_t v = (raw ^ m.flip) >> m.shift;
  if (m.scale) v = (v * 255u + ((1u << m.in_bits) - 1) / 2) / ((1u << m.in_bits) - 1);
  return v;
}

// Builds a raster of the listed channels from the raw planes.
void extract(const RawPlanes& raw, const TiffPageInfo& info, const std::vector<ChannelMap>& maps,
             int out_bits, SampleRaster* out) {
  out->width = info.width;
  out->height = info.height;
  out->channels = static_cast<int>(maps.size());
  out->bits = out_bits;
  const std::size_t out_rb = out->row_bytes();
  out->samples.assign(out_rb * info.height, 0);
  const bool separate = info.planar == PLANARCONFIG_SEPARATE;
  const std::size_t spp_in_plane = info.samples_in_plane();
  for (std::uint32_t y = 0; y < info.height; ++y) {
    RowPacker packer(out->samples.data() + y * out_rb, out_bits);
    for (std::uint32_t x = 0; x < info.width; ++x) {
      for (const ChannelMap& m : maps) {
        const std::size_t plane = separate ? static_cast<std::size_t>(m.sample) : 0;
        const std::size_t index =
            separate ? x : x * spp_in_plane + static_cast<std::size_t>(m.sample);
        const std::uint8_t* row = raw.planes[plane].data() + y * raw.row_bytes;
        packer.put(map_value(sample_at(row, index, info.bits), m));
      }
    }
  }
}

// 8-bit contiguous samples: the common case, by bytes.
void extract8(const RawPlanes& raw, const TiffPageInfo& info, const std::vector<ChannelMap>& maps,
              SampleRaster* out) {
  out->width = info.width;
  out->height = info.height;
  out->channels = static_cast<int>(maps.size());
  out->bits = 8;
  const std::size_t n = maps.size();
  out->samples.resize(out->row_bytes() * info.height);
  const std::uint8_t* in = raw.planes[0].data();
  std::uint8_t* o = out->samples.data();
  const std::size_t pixels = std::size_t{info.width} * info.height;
  for (std::size_t px = 0; px < pixels; ++px, in += info.spp) {
    for (std::size_t k = 0; k < n; ++k) {
      *o++ = static_cast<std::uint8_t>(in[maps[k].sample] ^ maps[k].flip);
    }
  }
}

// Colour channel maps for the page's bit depth: deeper samples keep their top 8 bits, signed
// samples become unsigned by flipping the top bit (order and every distinction below the cut
// are kept).
std::vector<ChannelMap> color_maps(const TiffPageInfo& info, const PageColor& color) {
  std::vector<ChannelMap> maps;
  for (int k = 0; k < color.tiff_channels; ++k) {
    ChannelMap m;
    m.sample = k;
    m.in_bits = info.bits;
    const bool is_signed =
        info.photometric == PHOTOMETRIC_CIELAB ? k > 0 : info.sample_format == SAMPLEFORMAT_INT;
    if (is_signed) m.flip = 1u << (info.bits - 1);
    // PDF 1.3 and 1.4 images have at most 8 bits per component: 16-bit (and 12, 24, 32-bit)
    // samples are reduced to their most significant byte here. This is the one place the
    // importer gives up sample precision.
    if (info.bits > 8) m.shift = info.bits - 8;
    maps.push_back(m);
  }
  return maps;
}

int output_bits(int bits) { return pdf_depth(bits) ? bits : 8; }

bool decode_via_rgba(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                     bool keep_alpha, DecodedPage* page, std::string* error) {
  TIFF* tif = file.tiff();
  const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
  if (pixels > kMaxDecodedPageBytes / 4) {
    *error = "the page is too large to convert";
    return false;
  }
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) {
    *error = message[0] ? message : "libtiff cannot convert the page";
    return false;
  }
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 0, message)) {
    *error = message[0] ? message : libtiff_error(file, "libtiff cannot convert the page");
    return false;
  }
  // The raster is wanted as stored, top row first: the page's orientation is applied by
  // placement, never to the pixels. Asking for the file's own orientation means no flip.
  img.req_orientation = img.orientation;
  std::vector<std::uint32_t> rgba;
  bool ok = true;
  try {
    rgba.resize(static_cast<std::size_t>(pixels));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  ok = ok && TIFFRGBAImageGet(&img, rgba.data(), info.width, info.height) != 0;
  const bool has_alpha = img.alpha != 0;
  TIFFRGBAImageEnd(&img);
  if (!ok) {
    *error = libtiff_error(file, "cannot decode the page");
    return false;
  }
  const bool gray = color.space.family == ColorFamily::device_gray;
  SampleRaster& c = page->color;
  c.width = info.width;
  c.height = info.height;
  c.channels = gray ? 1 : 3;
  c.bits = 8;
  c.samples.resize(static_cast<std::size_t>(pixels) * static_cast<std::size_t>(c.channels));
  std::uint8_t* o = c.samples.data();
  for (std::uint32_t px : rgba) {
    *o++ = static_cast<std::uint8_t>(TIFFGetR(px));
    if (!gray) {
      *o++ = static_cast<std::uint8_t>(TIFFGetG(px));
      *o++ = static_cast<std::uint8_t>(TIFFGetB(px));
    }
  }
  page->space = color.space;
  page->decode.clear();
  if (has_alpha && keep_alpha) {
    page->has_alpha = true;
    page->alpha.width = info.width;
    page->alpha.height = info.height;
    page->alpha.channels = 1;
    page->alpha.bits = 8;
    page->alpha.samples.resize(static_cast<std::size_t>(pixels));
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      page->alpha.samples[i] = static_cast<std::uint8_t>(TIFFGetA(rgba[i]));
    }
    // libtiff's RGBA raster is always pre-multiplied (it multiplies unassociated alpha in).
    page->matte.assign(static_cast<std::size_t>(c.channels), 0.0);
  }
  return true;
}

}  // namespace

bool decode_tiff_samples(TiffFile& file, const TiffPageInfo& info, bool keep_alpha,
                         DecodedPage* page, std::string* error) {
  TIFF* tif = file.tiff();
  PageColor color;
  if (!describe_page_color(tif, info, &color, error)) return false;
  *page = DecodedPage{};
  file.clear_error();
  if (color.via_rgba) return decode_via_rgba(file, info, color, keep_alpha, page, error);

  if (info.compression == COMPRESSION_JPEG && info.photometric == PHOTOMETRIC_YCBCR) {
    // libjpeg turns YCbCr into RGB, upsampling as it goes.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  RawPlanes raw;
  if (!read_planes(file, info, &raw, error)) return false;

  page->space = color.space;
  page->decode = color.decode;
  std::vector<ChannelMap> maps = color_maps(info, color);

  if (info.photometric == PHOTOMETRIC_PALETTE && info.bits > 8) {
    // Too many entries for an Indexed space: look the colours up (lossless all the same).
    page->space.palette.clear();
    SampleRaster& c = page->color;
    c.width = info.width;
    c.height = info.height;
    c.channels = 3;
    c.bits = 8;
    c.samples.resize(c.row_bytes() * info.height);
    const auto& pal = color.space.palette;
    const std::size_t spp = info.samples_in_plane();
    std::uint8_t* o = c.samples.data();
    for (std::uint32_t y = 0; y < info.height; ++y) {
      const std::uint8_t* row = raw.planes[0].data() + y * raw.row_bytes;
      for (std::uint32_t x = 0; x < info.width; ++x) {
        const std::size_t idx = sample_at(row, x * spp, info.bits);
        std::memcpy(o, &pal[3 * idx], 3);
        o += 3;
      }
    }
  } else {
    const int out_bits = output_bits(info.bits);
    const bool unchanged = info.planar == PLANARCONFIG_CONTIG && pdf_depth(info.bits) &&
                           color.tiff_channels == info.spp &&
                           std::all_of(maps.begin(), maps.end(),
                                       [](const ChannelMap& m) { return m.flip == 0; });
    if (unchanged) {
      SampleRaster& c = page->color;
      c.width = info.width;
      c.height = info.height;
      c.channels = color.tiff_channels;
      c.bits = info.bits;
      c.samples = std::move(raw.planes[0]);
    } else if (info.bits == 8 && info.planar == PLANARCONFIG_CONTIG) {
      extract8(raw, info, maps, &page->color);
    } else {
      extract(raw, info, maps, out_bits, &page->color);
    }
  }

  if (keep_alpha && color.alpha_sample >= 0 && !raw.planes.empty() && !raw.planes[0].empty()) {
    ChannelMap m;
    m.sample = color.alpha_sample;
    m.in_bits = info.bits;
    if (info.sample_format == SAMPLEFORMAT_INT) m.flip = 1u << (info.bits - 1);
    if (info.bits > 8) m.shift = info.bits - 8;
    if (info.bits < 8 && !pdf_depth(info.bits)) m.scale = true;
    extract(raw, info, {m}, output_bits(info.bits), &page->alpha);
    page->has_alpha = true;
    if (color.premultiplied) {
      // Associated alpha: the colour samples were multiplied towards sample value 0. /Matte
      // names that colour, so readers divide it out and the samples stay as the file has them.
      const std::size_t n = static_cast<std::size_t>(page->space.components());
      page->matte.assign(n, 0.0);
      for (std::size_t k = 0; k < n && 2 * k < page->decode.size(); ++k) {
        page->matte[k] = page->decode[2 * k];
      }
      if (page->space.family == ColorFamily::lab) {
        // Lab's a* and b* are pre-multiplied towards 0 (signed samples), L* towards 0.
        page->matte.assign(3, 0.0);
        if (info.photometric == PHOTOMETRIC_ICCLAB) page->matte = {0.0, -128.0, -128.0};
      }
    }
  }
  return true;
}

}  // namespace tessconv::pdfw
