#include "import/page_decode.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "import/page_limits.h"

namespace tessconv::pdfw {

namespace {

bool pdf_depth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

}  // namespace

namespace {

// The decoded samples of a page as libtiff hands them out: one buffer per plane, each of
// `height` rows of `row_bytes`.
struct RawPlanes {
  std::vector<ScratchBytes> planes;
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
  raw->planes.resize(planes);
  for (ScratchBytes& plane : raw->planes) {
    // A byte a row to spare: samples carried as they are get PNG-filtered where they lie.
    plane.reserve((raw->row_bytes + 1) * info.height);
    // Rows that end inside a byte are zeroed first: not every codec writes the padding bits.
    if (row_bits % 8 != 0) {
      plane.assign(raw->row_bytes * info.height, 0);
    } else {
      plane.resize(raw->row_bytes * info.height);
    }
  }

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
        // Size -1, the whole strip, which must be `want` bytes: given an explicit size, libtiff
        // reads an uncompressed strip of a file it has not mapped straight from the file,
        // past the strip's byte count.
        if (static_cast<std::uint64_t>(TIFFVStripSize64(tif, rows)) != want) {
          *error = libtiff_error(file, "unsupported sample layout");
          return false;
        }
        const tmsize_t got =
            TIFFReadEncodedStrip(tif, p * strips_per_plane + s,
                                 raw->planes[p].data() + raw->row_bytes * row, -1);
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
        // Size -1, the whole tile, for the reason given for strips above.
        const tmsize_t got = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, static_cast<std::uint16_t>(p)),
                                                 tile.data(), -1);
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
  out->samples.reserve((out_rb + 1) * info.height);  // room to filter in place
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
  out->samples.reserve((out->row_bytes() + 1) * info.height);  // room to filter in place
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

// RGB whose three samples agree in every pixel (gray scans stored as colour, old-style JPEG
// step charts) is carried as gray: the same values, a third of the data. Not with an ICC
// profile or /Decode, which are RGB's.
void collapse_gray_rgb(DecodedPage* page) {
  SampleRaster& c = page->color;
  if (page->space.family != ColorFamily::device_rgb || !page->space.palette.empty() ||
      !page->space.icc_profile.empty() || !page->decode.empty() || c.bits != 8 || c.channels != 3) {
    return;
  }
  const std::uint8_t* p = c.samples.data();
  const std::size_t n = c.samples.size() / 3;
  for (std::size_t i = 0; i < n; ++i, p += 3) {
    if (p[0] != p[1] || p[0] != p[2]) return;
  }
  for (std::size_t i = 0; i < n; ++i) c.samples[i] = c.samples[3 * i];
  c.samples.resize(n);
  c.samples.shrink_to_fit();
  c.channels = 1;
  page->space.family = ColorFamily::device_gray;
  if (!page->matte.empty()) page->matte.resize(1);
}

}  // namespace

bool decode_tiff_samples(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                         bool keep_alpha, DecodedPage* page, std::string* error) {
  TIFF* tif = file.tiff();
  *page = DecodedPage{};
  file.clear_error();
  if (color.via_rgba) {
    if (!decode_via_rgba(file, info, color, keep_alpha, page, error)) return false;
    collapse_gray_rgb(page);
    return true;
  }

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
  collapse_gray_rgb(page);
  return true;
}

}  // namespace tessconv::pdfw
