#include "import/flate_passthrough.h"

#include <zlib.h>

#include "codec/deflate_walk.h"
#include "import/strip_join.h"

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

namespace {

// Deflate strips (zlib streams, as TIFF stores them) for pass_joined_strips.
struct ZlibStrips {
  using Walk = ZlibStreamWalk;
  using Joiner = ZlibJoiner;
  static constexpr const char* kFilter = "FlateDecode";
  static bool takes(const TiffPageInfo& info) {
    return info.compression == COMPRESSION_ADOBE_DEFLATE || info.compression == COMPRESSION_DEFLATE;
  }
  static bool check_whole(const ScratchBytes& strip, std::uint64_t need) {
    // Data past the page's rows is ignored by readers as by libtiff; a stream that would
    // decode to far more is not worth walking.
    return check_zlib_stream(strip.data(), strip.size(), need, need + need / 8 + (1u << 20));
  }
  static bool walk(const std::uint8_t* s, std::size_t size, std::uint64_t decoded_size,
                   Walk* walk) {
    return walk_zlib_stream(s, size, decoded_size, walk);
  }
  static std::size_t joined_room(std::uint64_t strip_bytes, std::uint32_t strips) {
    return static_cast<std::size_t>(strip_bytes + 6u * strips);
  }
  static void add_walked(Joiner& joiner, const std::uint8_t* s, const Walk& walk,
                         std::uint64_t decoded_size) {
    joiner.add_walked(s, walk, decoded_size);
  }
};

}  // namespace

bool join_zlib_streams(const std::vector<std::vector<std::uint8_t>>& streams,
                       const std::vector<std::uint64_t>& sizes, ScratchBytes* out) {
  return join_held_streams<ZlibJoiner>(streams, sizes, out);
}

bool pass_flate_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                        PdfImage* image) {
  return pass_joined_strips<ZlibStrips>(file, info, color, image);
}

}  // namespace tessconv::pdfw
