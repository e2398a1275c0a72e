#include "pdfwriter/flate_passthrough.h"

#include <zlib.h>

#include "pdfwriter/deflate_walk.h"
#include "pdfwriter/tiff_raw_strips.h"

namespace tessconv::pdfw {

namespace {

bool zlib_header_ok(const std::vector<std::uint8_t>& s) {
  return s.size() >= 6 && (s[0] & 0x0F) == 8 && (s[0] >> 4) <= 7 &&
         ((std::uint32_t{s[0]} << 8) | s[1]) % 31 == 0 && (s[1] & 0x20) == 0;  // no preset dictionary
}

// Walks a zlib stream's deflate data and finds its Adler-32 trailer.
bool walk_zlib(const std::vector<std::uint8_t>& s, std::uint64_t max_size, DeflateWalk* w,
               std::uint32_t* adler) {
  if (!zlib_header_ok(s) || !walk_deflate(s.data() + 2, s.size() - 2, max_size, w)) return false;
  const std::size_t trailer = 2 + static_cast<std::size_t>((w->end_bit + 7) / 8);
  if (trailer + 4 > s.size()) return false;
  *adler = (std::uint32_t{s[trailer]} << 24) | (std::uint32_t{s[trailer + 1]} << 16) |
           (std::uint32_t{s[trailer + 2]} << 8) | s[trailer + 3];
  return true;
}

}  // namespace

bool check_zlib_stream(const std::vector<std::uint8_t>& stream, std::uint64_t min_size,
                       std::uint64_t max_size) {
  DeflateWalk w;
  std::uint32_t adler = 0;
  return walk_zlib(stream, max_size, &w, &adler) && w.decoded >= min_size;
}

bool join_zlib_streams(const std::vector<std::vector<std::uint8_t>>& streams,
                       const std::vector<std::uint64_t>& sizes, std::vector<std::uint8_t>* out) {
  if (streams.empty() || streams.size() != sizes.size()) return false;
  std::vector<std::uint8_t> joined = {0x78, 0x9C};  // deflate, 32 KiB window
  uLong adler = adler32(0, nullptr, 0);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::vector<std::uint8_t>& s = streams[i];
    DeflateWalk w;
    std::uint32_t strip_adler = 0;
    if (!walk_zlib(s, sizes[i], &w, &strip_adler) || w.decoded != sizes[i]) return false;
    adler = adler32_combine(adler, strip_adler, static_cast<z_off_t>(sizes[i]));
    const std::size_t start = joined.size();
    const std::size_t body = static_cast<std::size_t>((w.end_bit + 7) / 8);
    joined.insert(joined.end(), s.begin() + 2, s.begin() + 2 + static_cast<std::ptrdiff_t>(body));
    const int tail = static_cast<int>(w.end_bit % 8);  // bits used in the last byte
    if (tail != 0) joined.back() = static_cast<std::uint8_t>(joined.back() & ((1u << tail) - 1));
    if (i + 1 == streams.size()) break;
    // Not the end any more: clear BFINAL, then an empty stored block (header 0 00, zeros to the
    // byte boundary, LEN 0, NLEN 0xFFFF) so the next stream's bytes follow on a byte boundary.
    joined[start + w.final_block_bit / 8] &= static_cast<std::uint8_t>(~(1u << (w.final_block_bit % 8)));
    if (tail == 0 || tail > 5) joined.push_back(0);  // the 3 header bits need a (further) byte
    joined.insert(joined.end(), {0x00, 0x00, 0xFF, 0xFF});
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    joined.push_back(static_cast<std::uint8_t>((adler >> shift) & 0xFF));
  }
  *out = std::move(joined);
  return true;
}

bool pass_flate_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                        PdfImage* image) {
  if ((info.compression != COMPRESSION_ADOBE_DEFLATE && info.compression != COMPRESSION_DEFLATE) ||
      !samples_pass_unchanged(info, color) || !(info.predictor == 1 || (info.predictor == 2 && info.bits == 8))) {
    return false;
  }
  const std::uint64_t row_bytes = decoded_row_bytes(info);
  const std::uint32_t strips = strips_in_plane(info);
  std::vector<std::uint8_t> coded;
  if (strips == 1) {
    if (!append_raw_strip(file, info, 0, &coded)) return false;
    const std::uint64_t need = row_bytes * info.height;
    // Data past the page's rows is ignored by readers as by libtiff; a stream that would
    // decode to far more is not worth walking.
    if (!check_zlib_stream(coded, need, need + need / 8 + (1u << 20))) return false;
  } else {
    std::vector<std::vector<std::uint8_t>> parts(strips);
    std::vector<std::uint64_t> sizes(strips);
    for (std::uint32_t s = 0; s < strips; ++s) {
      if (!append_raw_strip(file, info, s, &parts[s])) return false;
      sizes[s] = row_bytes * rows_in_strip(info, s);
    }
    if (!join_zlib_streams(parts, sizes, &coded)) return false;
  }
  image->decode = color.decode;
  image->bits_per_component = info.bits;
  EncodedData& d = image->data;
  d.bytes = std::move(coded);
  d.filter = "FlateDecode";
  d.decode_parms.clear();
  if (info.predictor == 2) {
    d.decode_parms = {{"Predictor", ParmValue::integer(2)},
                      {"Colors", ParmValue::integer(info.spp)},
                      {"BitsPerComponent", ParmValue::integer(info.bits)},
                      {"Columns", ParmValue::integer(info.width)}};
  }
  return true;
}

}  // namespace tessconv::pdfw
