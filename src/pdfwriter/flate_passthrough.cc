#include "pdfwriter/flate_passthrough.h"

#include <zlib.h>

#include "pdfwriter/deflate_walk.h"
#include "pdfwriter/import_limits.h"
#include "pdfwriter/tiff_raw_strips.h"

namespace tessconv::pdfw {

namespace {

bool zlib_header_ok(const std::uint8_t* s, std::size_t size) {
  return size >= 6 && (s[0] & 0x0F) == 8 && (s[0] >> 4) <= 7 &&
         ((std::uint32_t{s[0]} << 8) | s[1]) % 31 == 0 && (s[1] & 0x20) == 0;  // no preset dictionary
}

// Walks a zlib stream's deflate data and finds its Adler-32 trailer.
bool walk_zlib(const std::uint8_t* s, std::size_t size, std::uint64_t max_size, DeflateWalk* w,
               std::uint32_t* adler) {
  if (!zlib_header_ok(s, size) || !walk_deflate(s + 2, size - 2, max_size, w)) return false;
  const std::size_t trailer = 2 + static_cast<std::size_t>((w->end_bit + 7) / 8);
  if (trailer + 4 > size) return false;
  *adler = (std::uint32_t{s[trailer]} << 24) | (std::uint32_t{s[trailer + 1]} << 16) |
           (std::uint32_t{s[trailer + 2]} << 8) | s[trailer + 3];
  return true;
}

}  // namespace

bool check_zlib_stream(const std::uint8_t* stream, std::size_t size, std::uint64_t min_size,
                       std::uint64_t max_size) {
  DeflateWalk w;
  std::uint32_t adler = 0;
  return walk_zlib(stream, size, max_size, &w, &adler) && w.decoded >= min_size;
}

ZlibJoiner::ZlibJoiner(ScratchBytes* out) : out_(out) {}

bool walk_zlib_stream(const std::uint8_t* s, std::size_t size, std::uint64_t decoded_size,
                      ZlibStreamWalk* walk) {
  return walk_zlib(s, size, decoded_size, &walk->deflate, &walk->adler) &&
         walk->deflate.decoded == decoded_size;
}

bool ZlibJoiner::add(const std::uint8_t* s, std::size_t size, std::uint64_t decoded_size) {
  ZlibStreamWalk walk;
  if (!walk_zlib_stream(s, size, decoded_size, &walk)) return false;
  add_walked(s, walk, decoded_size);
  return true;
}

void ZlibJoiner::add_walked(const std::uint8_t* s, const ZlibStreamWalk& walk,
                            std::uint64_t decoded_size) {
  append(s + 2, static_cast<std::size_t>((walk.deflate.end_bit + 7) / 8), walk.deflate,
         walk.adler, decoded_size);
}

void ZlibJoiner::add_last_made_here(const std::uint8_t* s, std::size_t size,
                                    std::uint64_t decoded_size) {
  const std::uint32_t adler = (std::uint32_t{s[size - 4]} << 24) |
                              (std::uint32_t{s[size - 3]} << 16) |
                              (std::uint32_t{s[size - 2]} << 8) | s[size - 1];
  DeflateWalk w;  // where its final block lies does not matter: it stays final
  w.end_bit = std::uint64_t{size - 6} * 8;
  append(s + 2, size - 6, w, adler, decoded_size);
}

void ZlibJoiner::append(const std::uint8_t* body, std::size_t body_size, const DeflateWalk& w,
                        std::uint32_t adler, std::uint64_t decoded_size) {
  ScratchBytes& out = *out_;
  if (open_bit_ < 0) {
    out.insert(out.end(), {0x78, 0x9C});  // deflate, 32 KiB window
  } else {
    // The previous stream is not the end any more: clear its BFINAL, then an empty stored block
    // (header 0 00, zeros to the byte boundary, LEN 0, NLEN 0xFFFF) so that this stream's bytes
    // follow on a byte boundary.
    out[open_block_] &= static_cast<std::uint8_t>(~(1u << open_bit_));
    if (open_tail_ == 0 || open_tail_ > 5) out.push_back(0);  // room for the 3 header bits
    out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
  }
  adler_ = static_cast<std::uint32_t>(
      adler32_combine(adler_, adler, static_cast<z_off_t>(decoded_size)));
  const std::size_t start = out.size();
  out.insert(out.end(), body, body + body_size);
  open_tail_ = static_cast<int>(w.end_bit % 8);
  if (open_tail_ != 0) out.back() = static_cast<std::uint8_t>(out.back() & ((1u << open_tail_) - 1));
  open_block_ = start + static_cast<std::size_t>(w.final_block_bit / 8);
  open_bit_ = static_cast<int>(w.final_block_bit % 8);
}

void ZlibJoiner::finish() {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out_->push_back(static_cast<std::uint8_t>((adler_ >> shift) & 0xFF));
  }
}

bool join_zlib_streams(const std::vector<std::vector<std::uint8_t>>& streams,
                       const std::vector<std::uint64_t>& sizes, ScratchBytes* out) {
  if (streams.empty() || streams.size() != sizes.size()) return false;
  ScratchBytes joined;
  ZlibJoiner joiner(&joined);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (!joiner.add(streams[i].data(), streams[i].size(), sizes[i])) return false;
  }
  joiner.finish();
  *out = std::move(joined);
  return true;
}

bool pass_flate_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                        PdfImage* image) {
  if ((info.compression != COMPRESSION_ADOBE_DEFLATE && info.compression != COMPRESSION_DEFLATE) ||
      !samples_pass_unchanged(info, color) ||
      !(info.predictor == 1 || (info.predictor == 2 && info.bits == 8))) {
    return false;
  }
  const std::uint64_t row_bytes = decoded_row_bytes(info);
  const std::uint32_t strips = strips_in_plane(info);
  ScratchBytes coded;
  if (strips == 1) {
    if (!append_raw_strip(file, info, 0, &coded)) return false;
    const std::uint64_t need = row_bytes * info.height;
    // Data past the page's rows is ignored by readers as by libtiff; a stream that would
    // decode to far more is not worth walking.
    if (!check_zlib_stream(coded.data(), coded.size(), need, need + need / 8 + (1u << 20))) {
      return false;
    }
  } else {
    // The strips are walked side by side (each walk is independent), from the first ones read
    // on, then joined in order.
    PageStrips page;
    std::vector<ZlibStreamWalk> walks(strips);
    if (!page.read_and_walk(file, info, strips, [&](std::uint32_t s) {
          return walk_zlib_stream(page.data(s), page.size(s), row_bytes * rows_in_strip(info, s), &walks[s]);
        })) {
      return false;
    }
    coded.reserve(static_cast<std::size_t>(page.total() + 6u * strips));
    ZlibJoiner joiner(&coded);
    for (std::uint32_t s = 0; s < strips; ++s) {
      joiner.add_walked(page.data(s), walks[s], row_bytes * rows_in_strip(info, s));
    }
    joiner.finish();
  }
  set_predicted_data(image, info, color, std::move(coded), "FlateDecode");
  return true;
}

}  // namespace tessconv::pdfw
