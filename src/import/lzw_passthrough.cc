#include "import/lzw_passthrough.h"

#include <array>
#include <bit>
#include <cstring>

#include "import/strip_join.h"

namespace tessconv::pdfw {

namespace {

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;
constexpr std::uint32_t kFirst = 258;
constexpr std::uint32_t kTableSize = 4096;

// The code width for the next code, given the next free table entry: one bit more as soon as
// the entry about to be made would need it (the "early change" of TIFF and PDF).
int width_for(std::uint32_t next) {
  return next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
}

// Most-significant-bit-first code reader with a 64-bit buffer.
class MsbReader {
 public:
  MsbReader(const std::uint8_t* d, std::size_t size) : d_(d), size_(size) {}
  bool read(int width, std::uint32_t* code) {
    if (count_ < width) {
      if (in_ + 8 <= size_) {
        std::uint64_t w;
        std::memcpy(&w, d_ + in_, 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        const int take = (64 - count_) / 8;  // whole bytes that fit beside what is buffered
        buf_ = take == 8 ? w : (buf_ << (8 * take)) | (w >> (64 - 8 * take));
        in_ += static_cast<std::size_t>(take);
        count_ += 8 * take;
      } else {
        while (count_ <= 56 && in_ < size_) {
          buf_ = (buf_ << 8) | d_[in_++];
          count_ += 8;
        }
        if (count_ < width) return false;
      }
    }
    count_ -= width;
    *code = static_cast<std::uint32_t>(buf_ >> count_) & ((1u << width) - 1);
    return true;
  }
  std::uint64_t position() const { return std::uint64_t{in_} * 8 - static_cast<std::uint64_t>(count_); }

 private:
  const std::uint8_t* d_;
  std::size_t size_;
  std::size_t in_ = 0;
  std::uint64_t buf_ = 0;
  int count_ = 0;
};

// Reads a strip's codes as libtiff's decoder does, tracking only the length of each table
// entry, up to the code that completes `size` bytes, and notes where that code ends and the
// width of the code that would come next. False for a stream that does not start with a Clear
// code, holds a code the table cannot have, fills the table, or ends short of `size` bytes
// (or, `exact`, passes it within a code).
bool walk_strip(const std::uint8_t* strip, std::size_t strip_size, std::uint64_t size,
                bool exact, LzwStripWalk* walk) {
  MsbReader in(strip, strip_size);
  std::array<std::uint16_t, kTableSize> length;
  for (std::uint32_t c = 0; c < 256; ++c) length[c] = 1;  // the single bytes
  std::uint32_t code = 0;
  if (!in.read(9, &code) || code != kClear) return false;
  std::uint32_t grow_at = 511;  // the table size at which codes get one bit wider
  std::uint32_t next = kFirst;
  std::uint32_t prev = kClear;  // kClear: no previous code since the table was cleared
  std::uint64_t decoded = 0;
  int width = 9;
  while (decoded < size) {
    if (!in.read(width, &code) || code == kEnd) return false;
    if (code == kClear) {
      next = kFirst;
      prev = kClear;
      width = 9;
      grow_at = 511;
      continue;
    }
    std::uint32_t n = 0;
    if (prev == kClear) {
      if (code > 255) return false;
      n = 1;
    } else {
      if (code > next || next >= kTableSize) return false;
      const std::uint32_t made = length[prev] + 1u;  // prev's string and a byte
      n = code == next ? made : length[code];
      length[next] = static_cast<std::uint16_t>(made);
      ++next;
      if (next >= grow_at) {
        width = width_for(next);
        grow_at = width == 12 ? kTableSize : (1u << width) - 1;
      }
    }
    decoded += n;
    prev = code;
  }
  walk->end_bit = in.position();
  walk->end_width = width;
  return !exact || decoded == size;
}

}  // namespace

bool walk_lzw_strip(const std::uint8_t* strip, std::size_t size, std::uint64_t decoded_size,
                    LzwStripWalk* walk) {
  return walk_strip(strip, size, decoded_size, true, walk);
}

bool LzwJoiner::add(const std::uint8_t* strip, std::size_t size, std::uint64_t decoded_size) {
  LzwStripWalk walk;
  if (!walk_lzw_strip(strip, size, decoded_size, &walk)) return false;
  add_walked(strip, walk);
  return true;
}

void LzwJoiner::add_walked(const std::uint8_t* strip, const LzwStripWalk& walk) {
  // The strip's opening Clear goes at the width the decoder has reached by then; after it the
  // decoder counts the strip's table from the start, as the strip's own decoder did.
  bits_.put(kClear, width_);
  bits_.copy(strip, 9, walk.end_bit);
  width_ = walk.end_width;
}

void LzwJoiner::finish() {
  bits_.put(kEnd, width_);
  bits_.finish();
}

bool check_lzw_strip(const ScratchBytes& strip, std::uint64_t min_size) {
  LzwStripWalk walk;
  return walk_strip(strip.data(), strip.size(), min_size, false, &walk);
}

namespace {

// LZW strips for pass_joined_strips.
struct LzwStrips {
  using Walk = LzwStripWalk;
  using Joiner = LzwJoiner;
  static constexpr const char* kFilter = "LZWDecode";
  static bool takes(const TiffPageInfo& info) { return info.compression == COMPRESSION_LZW; }
  static bool check_whole(const ScratchBytes& strip, std::uint64_t need) {
    return check_lzw_strip(strip, need);
  }
  static bool walk(const std::uint8_t* strip, std::size_t size, std::uint64_t decoded_size,
                   Walk* walk) {
    return walk_lzw_strip(strip, size, decoded_size, walk);
  }
  static std::size_t joined_room(std::uint64_t strip_bytes, std::uint32_t strips) {
    return static_cast<std::size_t>(strip_bytes + 4u * strips + 8);
  }
  static void add_walked(Joiner& joiner, const std::uint8_t* strip, const Walk& walk,
                         std::uint64_t /*decoded_size*/) {
    joiner.add_walked(strip, walk);
  }
};

}  // namespace

bool join_lzw_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                     const std::vector<std::uint64_t>& sizes, ScratchBytes* out) {
  return join_held_streams<LzwJoiner>(strips, sizes, out);
}

bool pass_lzw_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image) {
  return pass_joined_strips<LzwStrips>(file, info, color, image);
}

}  // namespace tessconv::pdfw
