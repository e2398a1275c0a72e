#include "pdfwriter/jpeg_passthrough.h"

#include <algorithm>
#include <vector>

#include "pdfwriter/tiff_raw_strips.h"

namespace tessconv::pdfw {

namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp14 = 0xEE;

bool standalone(std::uint8_t marker) {
  return marker == kSoi || marker == kEoi || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Walks the marker segments from just after SOI. `visit(marker, at, length)` sees each one
// (`at` is the index of its 0xFF, `length` the whole segment's bytes); it returns false to
// stop. The walk ends at SOS or EOI (both visited) and fails on anything malformed.
template <typename Visit>
bool walk_segments(const std::uint8_t* d, std::size_t size, Visit visit) {
  if (size < 4 || d[0] != 0xFF || d[1] != kSoi) return false;
  std::size_t i = 2;
  while (i + 1 < size) {
    if (d[i] != 0xFF) return false;
    const std::uint8_t m = d[i + 1];
    if (m == 0xFF) {  // fill byte before a marker
      ++i;
      continue;
    }
    if (standalone(m)) {
      if (!visit(m, i, std::size_t{2})) return true;
      if (m == kEoi) return true;
      i += 2;
      continue;
    }
    if (i + 3 >= size) return false;
    const std::size_t length = 2 + ((std::size_t{d[i + 2]} << 8) | d[i + 3]);
    if (length < 4 || i + length > size) return false;
    if (!visit(m, i, length)) return true;
    if (m == kSos) return true;
    i += length;
  }
  return false;
}

bool is_frame(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

bool read_jpeg_header(const std::uint8_t* data, std::size_t size, JpegHeader* header) {
  JpegHeader h;
  bool saw_scan = false;
  const bool ok = walk_segments(data, size, [&](std::uint8_t m, std::size_t at, std::size_t length) {
    const std::uint8_t* seg = data + at + 4;
    const std::size_t n = length - 4;
    if (is_frame(m) && h.sof < 0 && n >= 6) {
      h.sof = m;
      h.precision = seg[0];
      h.height = (std::uint32_t{seg[1]} << 8) | seg[2];
      h.width = (std::uint32_t{seg[3]} << 8) | seg[4];
      h.components = seg[5];
    } else if (m == kApp14 && n >= 12 && std::equal(seg, seg + 5, "Adobe")) {
      h.adobe_transform = seg[11];
    } else if (m == kSos) {
      saw_scan = true;
    }
    return m != kEoi;
  });
  if (!ok || !saw_scan) return false;
  *header = h;
  return true;
}

namespace {

// The table segments of an abbreviated JPEG stream (SOI, tables, EOI), as TIFF's JPEGTables
// holds them: they lie in [2, *end). False when it is no such stream.
bool table_segments(const std::uint8_t* tables, std::size_t size, std::size_t* end) {
  std::size_t eoi = 0;
  const bool ok = walk_segments(tables, size, [&](std::uint8_t m, std::size_t at, std::size_t) {
    if (m == kEoi) eoi = at;
    return m != kEoi && m != kSos;
  });
  if (!ok || eoi < 2) return false;
  *end = eoi;
  return true;
}

}  // namespace

bool pass_jpeg_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                       PdfImage* image) {
  if (info.compression != COMPRESSION_JPEG || info.bits != 8 || color.via_rgba ||
      info.planes() != 1 || info.spp != color.tiff_channels ||
      info.sample_format == SAMPLEFORMAT_INT) {
    return false;
  }
  int transform = -1;  // the /ColorTransform the data needs
  int components = 0;
  switch (info.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
      components = 1;
      break;
    case PHOTOMETRIC_YCBCR:  // libtiff has libjpeg convert YCbCr to RGB
      components = 3;
      transform = 1;
      break;
    case PHOTOMETRIC_RGB:  // libtiff takes the components as they are
      components = 3;
      transform = 0;
      break;
    case PHOTOMETRIC_SEPARATED:  // likewise: CMYK as stored, never YCCK
      components = 4;
      transform = 0;
      break;
    default:
      return false;
  }
  if (color.space.components() != components || !color.space.palette.empty()) return false;
  // One strip, or one tile exactly the page's size: several are separate JPEG images.
  if (info.tiled ? (info.tile_width != info.width || info.tile_length != info.height)
                 : strips_in_plane(info) != 1) {
    return false;
  }
  // The stream a decoder needs: SOI, the JPEGTables' segments, the strip after its own SOI.
  // The strip is read in behind room for the tables, and its SOI is then overwritten.
  std::uint32_t tables_size = 0;
  void* tables = nullptr;
  std::size_t segments_end = 2;
  const auto* t = static_cast<const std::uint8_t*>(tables);
  if (TIFFGetField(file.tiff(), TIFFTAG_JPEGTABLES, &tables_size, &tables) && tables != nullptr &&
      tables_size > 4) {
    t = static_cast<const std::uint8_t*>(tables);
    if (!table_segments(t, tables_size, &segments_end)) return false;
  }
  const std::size_t room = segments_end - 2;  // the segments' bytes
  ScratchBytes stream(room);
  if (!append_raw_strip(file, info, 0, &stream)) return false;
  if (stream.size() < room + 4 || stream[room] != 0xFF || stream[room + 1] != kSoi) return false;
  if (room > 0) {
    stream[0] = 0xFF;
    stream[1] = kSoi;
    std::copy(t + 2, t + segments_end, stream.begin() + 2);
  }
  JpegHeader h;
  if (!read_jpeg_header(stream.data(), stream.size(), &h)) return false;
  // Baseline, extended and progressive Huffman frames of 8-bit samples are what /DCTDecode
  // reads; the frame must be the page.
  if ((h.sof != 0xC0 && h.sof != 0xC1 && h.sof != 0xC2) || h.precision != 8 ||
      h.width != info.width || h.height != info.height || h.components != components) {
    return false;
  }
  // An Adobe marker's transform flag overrides /ColorTransform in some readers: it must agree.
  if (transform >= 0 && h.adobe_transform >= 0 && h.adobe_transform != transform) return false;

  image->decode = color.decode;
  image->bits_per_component = 8;
  EncodedData& d = image->data;
  d.bytes = std::move(stream);
  d.filter = "DCTDecode";
  d.decode_parms.clear();
  if (transform >= 0) d.decode_parms.push_back({"ColorTransform", ParmValue::integer(transform)});
  return true;
}

}  // namespace tessconv::pdfw
