#include "codec/fax_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace tessconv::pdfw::fax {
namespace {

// The run-length codes of T.4 (Modified Huffman), as the recommendation's tables list them.
struct RunCode {
  std::string_view bits;
  std::uint16_t run;
};

constexpr RunCode kWhiteTerminating[64] = {
    {"00110101", 0},  {"000111", 1},    {"0111", 2},      {"1000", 3},      {"1011", 4},
    {"1100", 5},      {"1110", 6},      {"1111", 7},      {"10011", 8},     {"10100", 9},
    {"00111", 10},    {"01000", 11},    {"001000", 12},   {"000011", 13},   {"110100", 14},
    {"110101", 15},   {"101010", 16},   {"101011", 17},   {"0100111", 18},  {"0001100", 19},
    {"0001000", 20},  {"0010111", 21},  {"0000011", 22},  {"0000100", 23},  {"0101000", 24},
    {"0101011", 25},  {"0010011", 26},  {"0100100", 27},  {"0011000", 28},  {"00000010", 29},
    {"00000011", 30}, {"00011010", 31}, {"00011011", 32}, {"00010010", 33}, {"00010011", 34},
    {"00010100", 35}, {"00010101", 36}, {"00010110", 37}, {"00010111", 38}, {"00101000", 39},
    {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43}, {"00101101", 44},
    {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48}, {"01010010", 49},
    {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53}, {"00100101", 54},
    {"01011000", 55}, {"01011001", 56}, {"01011010", 57}, {"01011011", 58}, {"01001010", 59},
    {"01001011", 60}, {"00110010", 61}, {"00110011", 62}, {"00110100", 63},
};

constexpr RunCode kBlackTerminating[64] = {
    {"0000110111", 0},   {"010", 1},          {"11", 2},           {"10", 3},
    {"011", 4},          {"0011", 5},         {"0010", 6},         {"00011", 7},
    {"000101", 8},       {"000100", 9},       {"0000100", 10},     {"0000101", 11},
    {"0000111", 12},     {"00000100", 13},    {"00000111", 14},    {"000011000", 15},
    {"0000010111", 16},  {"0000011000", 17},  {"0000001000", 18},  {"00001100111", 19},
    {"00001101000", 20}, {"00001101100", 21}, {"00000110111", 22}, {"00000101000", 23},
    {"00000010111", 24}, {"00000011000", 25}, {"000011001010", 26}, {"000011001011", 27},
    {"000011001100", 28}, {"000011001101", 29}, {"000001101000", 30}, {"000001101001", 31},
    {"000001101010", 32}, {"000001101011", 33}, {"000011010010", 34}, {"000011010011", 35},
    {"000011010100", 36}, {"000011010101", 37}, {"000011010110", 38}, {"000011010111", 39},
    {"000001101100", 40}, {"000001101101", 41}, {"000011011010", 42}, {"000011011011", 43},
    {"000001010100", 44}, {"000001010101", 45}, {"000001010110", 46}, {"000001010111", 47},
    {"000001100100", 48}, {"000001100101", 49}, {"000001010010", 50}, {"000001010011", 51},
    {"000000100100", 52}, {"000000110111", 53}, {"000000111000", 54}, {"000000100111", 55},
    {"000000101000", 56}, {"000001011000", 57}, {"000001011001", 58}, {"000000101011", 59},
    {"000000101100", 60}, {"000001011010", 61}, {"000001100110", 62}, {"000001100111", 63},
};

// Make-up codes for runs of 64 to 1728 (index k: 64 * (k + 1)).
constexpr RunCode kWhiteMakeUp[27] = {
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

constexpr RunCode kBlackMakeUp[27] = {
    {"0000001111", 64},     {"000011001000", 128},  {"000011001001", 192},
    {"000001011011", 256},  {"000000110011", 320},  {"000000110100", 384},
    {"000000110101", 448},  {"0000001101100", 512}, {"0000001101101", 576},
    {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960},
    {"0000001110100", 1024}, {"0000001110101", 1088}, {"0000001110110", 1152},
    {"0000001110111", 1216}, {"0000001010010", 1280}, {"0000001010011", 1344},
    {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes both colours share, for runs of 1792 to 2560.
constexpr RunCode kExtendedMakeUp[13] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048}, {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240}, {"000000010111", 2304},
    {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// The 2-D mode codes.
enum class Mode : std::uint8_t { invalid, pass, horizontal, vertical };
struct ModeCode {
  std::string_view bits;
  Mode mode;
  int delta;  // a1 - b1, for vertical modes
};
constexpr ModeCode kModeCodes[] = {
    {"0001", Mode::pass, 0},          {"001", Mode::horizontal, 0},   {"1", Mode::vertical, 0},
    {"011", Mode::vertical, 1},       {"000011", Mode::vertical, 2},  {"0000011", Mode::vertical, 3},
    {"010", Mode::vertical, -1},      {"000010", Mode::vertical, -2}, {"0000010", Mode::vertical, -3},
};

constexpr std::uint32_t code_value(std::string_view bits) {
  std::uint32_t v = 0;
  for (const char c : bits) v = (v << 1) | (c == '1' ? 1U : 0U);
  return v;
}

// Decoding tables indexed by the next kRunBits bits: the run a code stands for and its length
// (0: no code begins with those bits). White codes are at most 12 bits, black ones 13.
constexpr int kRunBits = 13;
struct RunEntry {
  std::uint16_t run = 0;
  std::uint8_t length = 0;
};
struct alignas(4) ModeEntry {  // aligned: one load, not three
  Mode mode = Mode::invalid;
  std::int8_t delta = 0;
  std::uint8_t length = 0;
};
constexpr int kModeBits = 7;

struct Tables {
  std::array<RunEntry, 1U << kRunBits> white{};
  std::array<RunEntry, 1U << kRunBits> black{};
  std::array<ModeEntry, 1U << kModeBits> modes{};

  Tables() {
    const auto add = [](std::array<RunEntry, 1U << kRunBits>& table, const RunCode& code) {
      fill_code(table, kRunBits, code.bits,
                RunEntry{code.run, static_cast<std::uint8_t>(code.bits.size())});
    };
    for (const RunCode& c : kWhiteTerminating) add(white, c);
    for (const RunCode& c : kWhiteMakeUp) add(white, c);
    for (const RunCode& c : kBlackTerminating) add(black, c);
    for (const RunCode& c : kBlackMakeUp) add(black, c);
    for (const RunCode& c : kExtendedMakeUp) {
      add(white, c);
      add(black, c);
    }
    for (const ModeCode& c : kModeCodes) {
      fill_code(modes, kModeBits, c.bits,
                ModeEntry{c.mode, static_cast<std::int8_t>(c.delta),
                          static_cast<std::uint8_t>(c.bits.size())});
    }
  }

 private:
  // Sets every entry of `table` (indexed by the next `table_bits` bits) whose index begins with
  // the code `bits` to `entry`.
  template <typename Entry, std::size_t N>
  static void fill_code(std::array<Entry, N>& table, int table_bits, std::string_view bits,
                        Entry entry) {
    const int free_bits = table_bits - static_cast<int>(bits.size());
    const std::uint32_t first = code_value(bits) << free_bits;
    for (std::uint32_t i = 0; i < (1U << free_bits); ++i) table[first + i] = entry;
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Reads bits most significant first; past the end of the data it reads zeros, and overran()
// tells whether a code took any of them. The next bits wait in a 64-bit register, topped up
// eight bytes at a time: a code costs a shift and a table look-up, not a memory load.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size), bits_(std::uint64_t{size} * 8) {}

  // The next 32 bits.
  std::uint32_t peek() {
    if (have_ < 32) refill();
    return static_cast<std::uint32_t>(buf_ >> 32);
  }
  // Skips `count` bits, at most 32, after a peek() (which leaves at least 32 taken in).
  void skip(int count) {
    buf_ <<= count;
    have_ -= count;
    pos_ += static_cast<std::uint64_t>(count);
  }
  std::uint64_t pos() const { return pos_; }
  bool at_end() const { return pos_ >= bits_; }
  bool overran() const { return pos_ > bits_; }

  // Skips zero bits up to the next 1 bit or the end of the data; returns how many.
  std::uint64_t skip_zeros() {
    std::uint64_t zeros = 0;
    while (!at_end()) {
      const std::uint32_t v = peek();
      if (v != 0) {
        const int lead = std::countl_zero(v);
        skip(lead);
        return zeros + static_cast<std::uint64_t>(lead);
      }
      skip(32);
      zeros += 32;
    }
    return zeros;
  }

 private:
  void refill() {
    if (next_ + 8 <= size_) {
      // Bits below the whole bytes taken are the next byte's own first bits, so OR-ing them in
      // again at the next top-up changes nothing.
      std::uint64_t v = 0;
      std::memcpy(&v, data_ + next_, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      buf_ |= v >> have_;
      const int take = (63 - have_) >> 3;
      next_ += static_cast<std::size_t>(take);
      have_ += take * 8;
      return;
    }
    while (have_ <= 56) {
      const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
      ++next_;
      buf_ |= byte << (56 - have_);
      have_ += 8;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t bits_;
  std::size_t next_ = 0;  // the next byte to take into buf_
  std::uint64_t buf_ = 0;  // the next bits, most significant first
  int have_ = 0;           // how many of them are taken from whole bytes
  std::uint64_t pos_ = 0;
};

// One run of the given colour, its make-up codes and its terminating code: false for an invalid
// code or a run longer than `limit`.
// Inlined into the row readers, so that their copy of the reader stays in registers.
inline __attribute__((always_inline)) bool read_run(
    BitReader& in, const std::array<RunEntry, 1U << kRunBits>& table, std::uint32_t limit,
    std::uint32_t* run) {
  std::uint32_t total = 0;
  for (;;) {
    const RunEntry e = table[in.peek() >> (32 - kRunBits)];
    if (e.length == 0) return false;
    in.skip(e.length);
    total += e.run;
    if (total > limit) return false;
    if (e.run < 64) break;
  }
  *run = total;
  return true;
}

// The changes of one row followed by three entries at the row's width: wherever the search for
// b1 (the first change right of a0 of the colour a0 is not) stops, b1 and b2 can be read.
class Row {
 public:
  explicit Row(std::uint32_t width) : changes_(std::size_t{width} + 3, width), width_(width) {}
  std::uint32_t* data() { return changes_.data(); }
  const std::uint32_t* data() const { return changes_.data(); }
  void set_count(std::size_t n) {
    count_ = n;
    changes_[n] = changes_[n + 1] = changes_[n + 2] = width_;
  }
  void assign(const Changes& c) {
    std::copy(c.begin(), c.end(), changes_.begin());
    set_count(c.size());
  }
  Changes changes() const {
    return Changes(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(count_));
  }

 private:
  std::vector<std::uint32_t> changes_;
  std::uint32_t width_;
  std::size_t count_ = 0;
};

// The index of b1 on `above` for a coding position a0 with `n` changes before it, searching from
// `from`. Backs up one entry first: after a vertical mode to the left of b1, the change before
// b1 (of the other colour) can be the next b1.
inline std::size_t find_b1(const std::uint32_t* above, std::size_t from, std::int64_t a0, std::size_t n) {
  std::size_t b = from > 0 ? from - 1 : 0;
  b += (b ^ n) & 1;  // b1 has the colour a0 has not: its index has the parity of n
  while (static_cast<std::int64_t>(above[b]) <= a0) b += 2;
  return b;
}

// Reads a 2-D coded row against `above`; false when it is not one as a conforming coder
// writes it.
bool read_2d_row(BitReader& reader, const Row& above_row, std::uint32_t width, Row* row) {
  BitReader in = reader;  // a local copy the compiler keeps in registers; written back at the end
  const Tables& t = tables();
  const std::uint32_t* above = above_row.data();
  std::uint32_t* out = row->data();
  std::size_t n = 0;
  std::int64_t a0 = -1;  // the imaginary white pixel before the row
  std::size_t b = 0;
  while (a0 < static_cast<std::int64_t>(width)) {
    b = find_b1(above, b, a0, n);
    const std::uint32_t b1 = above[b];
    const std::uint32_t b2 = above[b + 1];
    const ModeEntry m = t.modes[in.peek() >> (32 - kModeBits)];
    switch (m.mode) {
      case Mode::pass:
        // A coder passes only to a b2 left of the next change, which is at most the width.
        if (b2 >= width) return false;
        in.skip(m.length);
        a0 = b2;
        break;
      case Mode::horizontal: {
        in.skip(m.length);
        const std::uint32_t start = a0 < 0 ? 0 : static_cast<std::uint32_t>(a0);
        const bool white = (n & 1) == 0;
        std::uint32_t run1 = 0;
        std::uint32_t run2 = 0;
        if (!read_run(in, white ? t.white : t.black, width - start, &run1)) return false;
        // Only the row's first run can be empty (a row starting black).
        if (run1 == 0 && a0 >= 0) return false;
        const std::uint32_t a1 = start + run1;
        if (!read_run(in, white ? t.black : t.white, width - a1, &run2)) return false;
        const std::uint32_t a2 = a1 + run2;
        if (run2 == 0 && a2 != width) return false;
        if (a1 < width) out[n++] = a1;
        if (a2 < width) out[n++] = a2;
        a0 = a2;
        break;
      }
      case Mode::vertical: {
        in.skip(m.length);
        const std::int64_t a1 = std::int64_t{b1} + m.delta;
        if (a1 <= a0 || a1 > static_cast<std::int64_t>(width)) return false;
        if (a1 < static_cast<std::int64_t>(width)) out[n++] = static_cast<std::uint32_t>(a1);
        a0 = a1;
        break;
      }
      case Mode::invalid:
        return false;
    }
  }
  row->set_count(n);
  reader = in;
  return true;
}

// Reads a 1-D (Modified Huffman) coded row.
bool read_1d_row(BitReader& reader, std::uint32_t width, Row* row) {
  BitReader in = reader;  // as in read_2d_row
  const Tables& t = tables();
  std::uint32_t* out = row->data();
  std::size_t n = 0;
  std::uint32_t a = 0;
  bool white = true;
  while (a < width) {
    std::uint32_t run = 0;
    if (!read_run(in, white ? t.white : t.black, width - a, &run)) return false;
    if (run == 0 && !(white && a == 0)) return false;
    a += run;
    if (a < width) out[n++] = a;
    white = !white;
  }
  row->set_count(n);
  reader = in;
  return true;
}

// After the last row: only fill zeros and end-of-line codes (an end-of-block or end-of-page
// code is made of them), each followed by its tag bit in 2-D Group 3 data.
bool only_end_codes_follow(BitReader& in, bool tag_bits) {
  for (;;) {
    const std::uint64_t zeros = in.skip_zeros();
    if (in.at_end()) return true;
    if (zeros < 11) return false;
    in.peek();  // the 1 may be the last bit taken in: two are skipped
    in.skip(tag_bits ? 2 : 1);  // the EOL's 1 and its tag bit
  }
}

void put_code(BitWriter* out, std::string_view bits) {
  out->put(code_value(bits), static_cast<int>(bits.size()));
}

void put_run(BitWriter* out, std::uint32_t run, bool white) {
  while (run >= 2560) {
    put_code(out, kExtendedMakeUp[12].bits);
    run -= 2560;
  }
  if (run >= 64) {
    const std::uint32_t k = run / 64;  // 1 to 39
    put_code(out, k <= 27 ? (white ? kWhiteMakeUp : kBlackMakeUp)[k - 1].bits : kExtendedMakeUp[k - 28].bits);
    run -= k * 64;
  }
  put_code(out, (white ? kWhiteTerminating : kBlackTerminating)[run].bits);
}

// Codes `row` against `above`, both with their width entries after them.
void code_row(const std::uint32_t* above, const std::uint32_t* row, std::uint32_t width, BitWriter* out) {
  std::int64_t a0 = -1;
  std::size_t a = 0;  // index of a1 on the row; also the number of changes left of it
  std::size_t b = 0;
  while (a0 < static_cast<std::int64_t>(width)) {
    const std::uint32_t a1 = row[a];
    b = find_b1(above, b, a0, a);
    const std::uint32_t b1 = above[b];
    const std::uint32_t b2 = above[b + 1];
    if (b2 < a1) {
      put_code(out, kModeCodes[0].bits);
      a0 = b2;
      continue;
    }
    const std::int64_t d = std::int64_t{a1} - b1;
    if (d >= -3 && d <= 3) {
      for (const ModeCode& m : kModeCodes) {
        if (m.mode == Mode::vertical && m.delta == d) put_code(out, m.bits);
      }
      a0 = a1;
      ++a;
      continue;
    }
    const std::uint32_t a2 = row[a + 1];
    const std::uint32_t start = a0 < 0 ? 0 : static_cast<std::uint32_t>(a0);
    const bool white = (a & 1) == 0;
    put_code(out, kModeCodes[1].bits);
    put_run(out, a1 - start, white);
    put_run(out, a2 - a1, !white);
    a0 = a2;
    a += 2;
  }
}

}  // namespace

bool read_g4(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
             G4Strip* strip) {
  if (width == 0 || rows == 0) return false;
  BitReader in(data, size);
  Row first(width);
  Row second(width);
  Row* above = &first;
  Row* row = &second;
  above->set_count(0);  // the white row above the strip
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (!read_2d_row(in, *above, width, row) || in.overran()) return false;
    if (strip != nullptr && r == 0) {
      strip->first_row_end = in.pos();
      strip->first_row = row->changes();
    }
    std::swap(above, row);
  }
  if (strip != nullptr) {
    strip->end = in.pos();
    strip->last_row = above->changes();
  }
  return only_end_codes_follow(in, false);
}

bool read_g3(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
             bool two_d) {
  if (width == 0 || rows == 0) return false;
  BitReader in(data, size);
  Row first(width);
  Row second(width);
  Row* above = &first;
  Row* row = &second;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (in.skip_zeros() < 11 || in.at_end()) return false;  // the end-of-line code
    in.skip(1);
    bool one_d = true;
    if (two_d) {
      one_d = (in.peek() >> 31) != 0;
      in.skip(1);
      if (!one_d && r == 0) return false;
    }
    const bool ok = one_d ? read_1d_row(in, width, row) : read_2d_row(in, *above, width, row);
    if (!ok || in.overran()) return false;
    std::swap(above, row);
  }
  return only_end_codes_follow(in, two_d);
}

void code_2d_row(const Changes& above, const Changes& row, std::uint32_t width, BitWriter* out) {
  Row a(width);
  Row r(width);
  a.assign(above);
  r.assign(row);
  code_row(a.data(), r.data(), width, out);
}

bool join_g4_strips(const std::vector<const std::uint8_t*>& data,
                    const std::vector<std::size_t>& size, const std::vector<std::uint32_t>& rows,
                    std::uint32_t width, ScratchBytes* out) {
  std::vector<G4Strip> strips(data.size());
  for (std::size_t s = 0; s < data.size(); ++s) {
    if (!read_g4(data[s], size[s], width, rows[s], &strips[s])) return false;
  }
  write_g4_strips(data, strips, width, out);
  return true;
}

void write_g4_strips(const std::vector<const std::uint8_t*>& data,
                     const std::vector<G4Strip>& strips, std::uint32_t width,
                     ScratchBytes* out) {
  ScratchBytes joined;
  std::uint64_t bits = 0;
  for (const G4Strip& s : strips) bits += s.end;
  joined.reserve(static_cast<std::size_t>(bits / 8 + 64));
  BitWriter w(&joined);
  for (std::size_t s = 0; s < strips.size(); ++s) {
    if (s == 0) {
      w.copy(data[s], 0, strips[s].end);
    } else {
      code_2d_row(strips[s - 1].last_row, strips[s].first_row, width, &w);
      w.copy(data[s], strips[s].first_row_end, strips[s].end);
    }
  }
  w.finish();
  *out = std::move(joined);
}

}  // namespace tessconv::pdfw::fax
