#include "import/jpeg_passthrough.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "import/raw_strips.h"

namespace tessconv::pdfw {

namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp14 = 0xEE;

// An APP14 "Adobe" segment (version 100, no flags) whose transform flag 0 says the components
// are stored as they are: RGB (or CMYK), not YCbCr (YCCK).
constexpr std::uint8_t kAdobeNoTransform[] = {0xFF, kApp14, 0x00, 0x0E, 'A',  'd',  'o',  'b',
                                               'e',  0x00,   0x64, 0x00, 0x00, 0x00, 0x00, 0x00};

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

constexpr std::uint8_t kDri = 0xDD;
constexpr std::uint8_t kRst0 = 0xD0;

// One strip of a page of JPEG strips: a JPEG image of the strip's rows.
struct JpegStrip {
  std::size_t header_end = 0;  // just past the SOS segment: where the entropy-coded data begins
  std::size_t sos_at = 0;      // the SOS segment's 0xFF
  std::size_t sof_at = 0;      // the frame segment's 0xFF
  std::size_t data_end = 0;    // the EOI's 0xFF: where the entropy-coded data ends
  int sof = -1;
  std::uint32_t restart_interval = 0;  // the DRI segment's, in MCUs; 0: none
  std::vector<std::size_t> restarts;   // where each RSTn marker in the data lies (its 0xFF)
};

// The segments of a strip up to its scan, and the end of its entropy-coded data: false unless it
// is one scan ended by EOI, with nothing but stuffed bytes, fill and restart markers numbered
// in sequence in the data (no second scan, no DNL).
bool read_jpeg_strip(const std::uint8_t* d, std::size_t size, JpegStrip* strip) {
  JpegStrip s;
  const bool ok = walk_segments(d, size, [&](std::uint8_t m, std::size_t at, std::size_t length) {
    if (is_frame(m) && s.sof < 0) {
      s.sof = m;
      s.sof_at = at;
    } else if (m == kDri && length == 6) {
      s.restart_interval = (std::uint32_t{d[at + 4]} << 8) | d[at + 5];
    } else if (m == kSos) {
      s.sos_at = at;
      s.header_end = at + length;
    }
    return m != kEoi;
  });
  if (!ok || s.header_end == 0 || s.sof < 0) return false;
  std::size_t i = s.header_end;
  for (;;) {
    const void* ff = std::memchr(d + i, 0xFF, size - i);
    if (ff == nullptr) return false;  // no EOI: the strip is cut short
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - d);
    if (i + 1 >= size) return false;
    const std::uint8_t next = d[i + 1];
    if (next == 0x00) {
      i += 2;  // a stuffed 0xFF data byte
    } else if (next == 0xFF) {
      i += 1;  // fill before a marker
    } else if (next == kEoi) {
      s.data_end = i;
      break;
    } else if (next >= kRst0 && next <= kRst0 + 7 && s.restart_interval != 0 &&
               next == kRst0 + s.restarts.size() % 8) {
      s.restarts.push_back(i);
      i += 2;
    } else {
      return false;
    }
  }
  *strip = s;
  return true;
}

// A page of several JPEG strips as one JPEG image, no sample decoded. Each strip is an image of
// its own rows under the same frame and tables, its entropy-coded data starting with fresh DC
// predictions and ending on a byte boundary. That is exactly what a restart interval is: the
// strips' data are joined with restart markers between them, under the first strip's segments
// with the frame's height made the page's and a restart interval of one strip's MCUs. (Strips
// with a restart interval of their own keep it when it divides a strip's MCUs: their markers are
// numbered on across the strips.) Only sequential Huffman frames (one scan) whose every strip
// but the last holds whole MCU rows, and whose strips agree on every segment byte but the frame
// height, are joined, and only where the joined image decodes to the strips' very samples (no
// chroma subsampled vertically).
// The joined image starts `lead` bytes into `out` (room left for a marker in front).
bool join_jpeg_strips(TiffFile& file, const TiffPageInfo& info, const std::uint8_t* tables,
                      std::size_t tables_end, std::size_t lead, ScratchBytes* out) {
  const std::uint32_t count = strips_in_plane(info);
  PageStrips page;
  if (!page.read(file, info, count)) return false;
  std::vector<JpegStrip> strips(count);
  const std::uint8_t* first = page.data(0);
  const JpegStrip& s0 = strips[0];
  if (!read_jpeg_strip(first, page.size(0), &strips[0]) || (s0.sof != 0xC0 && s0.sof != 0xC1)) {
    return false;
  }
  // The frame: P, Y, X, Nf, then Nf components of (C, H << 4 | V, Tq).
  const std::size_t frame_length = (std::size_t{first[s0.sof_at + 2]} << 8) | first[s0.sof_at + 3];
  const std::uint8_t* frame = first + s0.sof_at + 4;
  const int components = frame_length >= 8 ? frame[5] : 0;
  if (components < 1 || frame_length != 8 + 3 * static_cast<std::size_t>(components)) return false;
  int h_max = 1;
  int v_max = 1;
  for (int c = 0; c < components; ++c) {
    const int h = frame[6 + 3 * c + 1] >> 4;
    const int v = frame[6 + 3 * c + 1] & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return false;
    h_max = std::max(h_max, h);
    v_max = std::max(v_max, v);
  }
  // Chroma sampled at half the rows is smoothed by decoders across the rows of neighbouring MCU
  // rows; strip by strip, the rows at a strip's edges are smoothed with themselves. Joined, those
  // rows would decode to other samples than the strips do: such pages are decoded.
  if (components > 1 && v_max > 1) return false;
  // One component is coded block by block whatever its sampling factors; several interleaved,
  // MCU by MCU. The scan must hold every component (a scan of some holds no whole MCUs).
  const std::uint32_t mcu_width = components == 1 ? 8 : 8 * static_cast<std::uint32_t>(h_max);
  const std::uint32_t mcu_height = components == 1 ? 8 : 8 * static_cast<std::uint32_t>(v_max);
  if (first[s0.sos_at + 4] != components) return false;
  const std::uint32_t rows = info.rows_per_strip;
  if (rows % mcu_height != 0) return false;  // MCU rows padded inside the page
  if (info.height > 0xFFFF) return false;
  const std::uint64_t mcus_per_row = (info.width + mcu_width - 1) / mcu_width;
  const std::uint64_t interval = mcus_per_row * (rows / mcu_height);
  // The strips' own restart interval, when they have one, must end at the end of every whole
  // strip; each strip then holds one marker fewer than it has intervals.
  const std::uint64_t own = s0.restart_interval;
  if (own == 0 ? interval == 0 || interval > 0xFFFF : interval % own != 0) return false;

  // Every strip's segments are the first strip's, but for the frame's height, which is the
  // strip's rows.
  for (std::uint32_t k = 0; k < count; ++k) {
    JpegStrip& s = strips[k];
    const std::uint8_t* d = page.data(k);
    if (k > 0 && !read_jpeg_strip(d, page.size(k), &s)) return false;
    if (s.header_end != s0.header_end || s.sof_at != s0.sof_at ||
        !std::equal(d, d + s.sof_at + 5, first) ||
        !std::equal(d + s.sof_at + 7, d + s.header_end, first + s.sof_at + 7)) {
      return false;
    }
    const std::uint32_t height = (std::uint32_t{d[s.sof_at + 5]} << 8) | d[s.sof_at + 6];
    if (height != rows_in_strip(info, k)) return false;
    const std::uint64_t mcus = mcus_per_row * ((height + mcu_height - 1) / mcu_height);
    if (own != 0 && s.restarts.size() != (mcus + own - 1) / own - 1) return false;
  }

  std::uint64_t data_bytes = 0;
  for (std::uint32_t k = 0; k < count; ++k) data_bytes += strips[k].data_end - strips[k].header_end;
  ScratchBytes joined;
  joined.reserve(static_cast<std::size_t>(lead + tables_end + s0.header_end + 6 + data_bytes + 2 * count));
  joined.resize(lead);
  joined.insert(joined.end(), {0xFF, kSoi});
  if (tables != nullptr) joined.insert(joined.end(), tables + 2, tables + tables_end);
  const std::size_t sof_height = joined.size() + s0.sof_at + 5 - 2;
  joined.insert(joined.end(), first + 2, first + s0.sos_at);
  joined[sof_height] = static_cast<std::uint8_t>(info.height >> 8);
  joined[sof_height + 1] = static_cast<std::uint8_t>(info.height);
  if (own == 0) {
    joined.insert(joined.end(), {0xFF, kDri, 0x00, 0x04, static_cast<std::uint8_t>(interval >> 8),
                                 static_cast<std::uint8_t>(interval)});
  }
  joined.insert(joined.end(), first + s0.sos_at, first + s0.header_end);
  // The restart markers of the joined image, numbered 0 to 7 over and over: the strips' own
  // (a strip of whole MCU rows holds interval / own - 1), then one between every two strips.
  const std::uint64_t per_strip = own == 0 ? 1 : interval / own;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint64_t before = k * per_strip;  // markers before strip k's data
    if (k > 0) joined.insert(joined.end(), {0xFF, static_cast<std::uint8_t>(kRst0 + (before - 1) % 8)});
    const std::uint8_t* d = page.data(k);
    const std::size_t at = joined.size() - strips[k].header_end;
    joined.insert(joined.end(), d + strips[k].header_end, d + strips[k].data_end);
    for (std::size_t j = 0; j < strips[k].restarts.size(); ++j) {
      joined[at + strips[k].restarts[j] + 1] = static_cast<std::uint8_t>(kRst0 + (before + j) % 8);
    }
  }
  joined.insert(joined.end(), {0xFF, kEoi});
  *out = std::move(joined);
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
  // One strip, or one tile exactly the page's size, is the page's JPEG image; strips are joined
  // into one; other tiles are separate images.
  if (info.tiled && (info.tile_width != info.width || info.tile_length != info.height)) return false;
  std::uint32_t tables_size = 0;
  void* tables = nullptr;
  std::size_t segments_end = 2;
  const std::uint8_t* t = nullptr;
  if (TIFFGetField(file.tiff(), TIFFTAG_JPEGTABLES, &tables_size, &tables) && tables != nullptr &&
      tables_size > 4) {
    t = static_cast<const std::uint8_t*>(tables);
    if (!table_segments(t, tables_size, &segments_end)) return false;
  }
  // Components stored as RGB are read as they are only by readers that honour /ColorTransform;
  // others (Ghostscript) take three components without an Adobe marker for YCbCr and convert
  // them. So an RGB stream without the marker gets one, right after SOI, and the stream is built
  // behind room for it.
  const bool mark_rgb = info.photometric == PHOTOMETRIC_RGB;
  const std::size_t lead = mark_rgb ? sizeof(kAdobeNoTransform) : 0;
  ScratchBytes stream;
  if (!info.tiled && strips_in_plane(info) != 1) {
    if (!join_jpeg_strips(file, info, t, segments_end, lead, &stream)) return false;
  } else {
    // The stream a decoder needs: SOI, the JPEGTables' segments, the strip after its own SOI.
    // The strip is read in behind room for the tables, and its SOI is then overwritten.
    const std::size_t room = segments_end - 2;  // the segments' bytes
    stream.resize(lead + room);
    if (!append_raw_strip(file, info, 0, &stream)) return false;
    const std::size_t soi = lead + room;
    if (stream.size() < soi + 4 || stream[soi] != 0xFF || stream[soi + 1] != kSoi) return false;
    if (room > 0) {
      stream[lead] = 0xFF;
      stream[lead + 1] = kSoi;
      std::copy(t + 2, t + segments_end, stream.begin() + static_cast<std::ptrdiff_t>(lead + 2));
    }
  }
  JpegHeader h;
  if (!read_jpeg_header(stream.data() + lead, stream.size() - lead, &h)) return false;
  // Baseline, extended and progressive Huffman frames of 8-bit samples are what /DCTDecode
  // reads; the frame must be the page.
  if ((h.sof != 0xC0 && h.sof != 0xC1 && h.sof != 0xC2) || h.precision != 8 ||
      h.width != info.width || h.height != info.height || h.components != components) {
    return false;
  }
  // An Adobe marker's transform flag overrides /ColorTransform in some readers: it must agree.
  if (transform >= 0 && h.adobe_transform >= 0 && h.adobe_transform != transform) return false;
  if (mark_rgb) {
    if (h.adobe_transform < 0) {  // SOI and the marker, the marker's last bytes over the old SOI
      stream[0] = 0xFF;
      stream[1] = kSoi;
      std::copy(std::begin(kAdobeNoTransform), std::end(kAdobeNoTransform), stream.begin() + 2);
    } else {  // the stream's own marker already says so
      stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(lead));
    }
  }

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
