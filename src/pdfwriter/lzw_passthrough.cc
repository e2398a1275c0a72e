#include "pdfwriter/lzw_passthrough.h"

#include <array>

#include "pdfwriter/tiff_raw_strips.h"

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

class MsbReader {
 public:
  MsbReader(const std::uint8_t* d, std::size_t size) : d_(d), size_(size) {}
  bool read(int width, std::uint32_t* code) {
    while (count_ < width) {
      if (in_ >= size_) return false;
      buf_ = (buf_ << 8) | d_[in_++];
      count_ += 8;
    }
    count_ -= width;
    *code = static_cast<std::uint32_t>(buf_ >> count_) & ((1u << width) - 1);
    return true;
  }

 private:
  const std::uint8_t* d_;
  std::size_t size_;
  std::size_t in_ = 0;
  std::uint64_t buf_ = 0;
  int count_ = 0;
};

class MsbWriter {
 public:
  explicit MsbWriter(std::vector<std::uint8_t>* out) : out_(out) {}
  void write(std::uint32_t code, int width) {
    buf_ = (buf_ << width) | code;
    count_ += width;
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<std::uint8_t>(buf_ >> count_));
    }
  }
  void flush() {
    if (count_ > 0) out_->push_back(static_cast<std::uint8_t>(buf_ << (8 - count_)));
    count_ = 0;
  }

 private:
  std::vector<std::uint8_t>* out_;
  std::uint64_t buf_ = 0;
  int count_ = 0;
};

// Reads a strip's codes as libtiff's decoder does, tracking only the length of each table
// entry. Calls emit(code, width) for each code up to the one that completes `size` bytes (the
// strip's leading Clear included) and leaves in `end_width` the width of the code that would
// come next. False for a stream that does not start with a Clear code, holds a code the table
// cannot have, fills the table, or ends short of `size` bytes (or, `exact`, passes it within
// a code).
template <typename Emit>
bool walk_strip(const std::vector<std::uint8_t>& strip, std::uint64_t size, bool exact,
                int* end_width, Emit emit) {
  MsbReader in(strip.data(), strip.size());
  std::array<std::uint16_t, kTableSize> length;
  std::uint32_t code = 0;
  if (!in.read(9, &code) || code != kClear) return false;
  emit(code, 9);
  std::uint32_t next = kFirst;
  std::uint32_t prev = kClear;  // kClear: no previous code since the table was cleared
  std::uint64_t decoded = 0;
  int width = 9;
  while (decoded < size) {
    if (!in.read(width, &code) || code == kEnd) return false;
    if (code == kClear) {
      emit(code, width);
      next = kFirst;
      prev = kClear;
      width = 9;
      continue;
    }
    std::uint32_t n = 0;
    if (prev == kClear) {
      if (code > 255) return false;
      n = 1;
    } else {
      if (code > next || next >= kTableSize) return false;
      const std::uint32_t made = length[prev] + 1u;  // prev's string and one more byte
      n = code == next ? made : (code < 256 ? 1u : length[code]);
      length[next] = static_cast<std::uint16_t>(made);
      ++next;
    }
    if (code < 256) length[code] = 1;
    emit(code, width);
    decoded += n;
    prev = code;
    width = width_for(next);
  }
  *end_width = width;
  return !exact || decoded == size;
}

}  // namespace

bool check_lzw_strip(const std::vector<std::uint8_t>& strip, std::uint64_t min_size) {
  int width = 0;
  return walk_strip(strip, min_size, false, &width, [](std::uint32_t, int) {});
}

bool join_lzw_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                     const std::vector<std::uint64_t>& sizes, std::vector<std::uint8_t>* out) {
  if (strips.empty() || strips.size() != sizes.size()) return false;
  std::vector<std::uint8_t> joined;
  MsbWriter writer(&joined);
  int width = 9;  // the decoder's code width where the next strip begins
  for (std::size_t i = 0; i < strips.size(); ++i) {
    bool leading = true;
    const bool ok = walk_strip(strips[i], sizes[i], true, &width, [&](std::uint32_t code, int w) {
      // The strip's opening Clear goes at the width the decoder has reached by then; after it
      // the decoder counts the strip's table from the start, as the strip's own codes did.
      writer.write(code, leading ? width : w);
      leading = false;
    });
    if (!ok) return false;
  }
  writer.write(kEnd, width);
  writer.flush();
  *out = std::move(joined);
  return true;
}

bool pass_lzw_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image) {
  if (info.compression != COMPRESSION_LZW || !samples_pass_unchanged(info, color) ||
      !(info.predictor == 1 || (info.predictor == 2 && info.bits == 8))) {
    return false;
  }
  const std::uint64_t row_bytes = decoded_row_bytes(info);
  const std::uint32_t strips = strips_in_plane(info);
  std::vector<std::uint8_t> coded;
  if (strips == 1) {
    if (!append_raw_strip(file, info, 0, &coded)) return false;
    if (!check_lzw_strip(coded, row_bytes * info.height)) return false;
  } else {
    std::vector<std::vector<std::uint8_t>> parts(strips);
    std::vector<std::uint64_t> sizes(strips);
    for (std::uint32_t s = 0; s < strips; ++s) {
      if (!append_raw_strip(file, info, s, &parts[s])) return false;
      sizes[s] = row_bytes * rows_in_strip(info, s);
    }
    if (!join_lzw_strips(parts, sizes, &coded)) return false;
  }
  image->decode = color.decode;
  image->bits_per_component = info.bits;
  EncodedData& d = image->data;
  d.bytes = std::move(coded);
  d.filter = "LZWDecode";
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
