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
// (0: no code begins with those bits). White codes are at most 12 bits, black ones 13. The codes
// of up to kShortRunBits bits, nearly all the codes of a page, are also in a table indexed by
// that many bits: 2 KB that stay in the first-level cache, where the large tables would not.
constexpr int kRunBits = 13;
constexpr int kShortRunBits = 9;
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

// A code to write: its bits, the last `length` of `bits`.
struct Code {
  std::uint32_t bits = 0;
  std::uint32_t length = 0;
};

// The codes of one colour's runs: terminating codes for runs of 0 to 63, make-up codes for 64 * k
// (k from 1 to 40; from 28 on the codes both colours share).
struct RunCodes {
  std::array<Code, 64> terminating{};
  std::array<Code, 41> make_up{};
};

struct RunTables {
  std::array<RunEntry, 1U << kShortRunBits> short_codes{};
  std::array<RunEntry, 1U << kRunBits> codes{};
};

struct Tables {
  RunTables white;
  RunTables black;
  std::array<ModeEntry, 1U << kModeBits> modes{};
  RunCodes white_codes;
  RunCodes black_codes;
  std::array<Code, 7> vertical{};  // index: a1 - b1 + 3
  Code pass;
  Code horizontal;

  // Defined before the constructor: a constant expression may only call what is already defined.
  static constexpr Code to_code(std::string_view bits) {
    return Code{code_value(bits), static_cast<std::uint32_t>(bits.size())};
  }

  // Sets every entry of `table` (indexed by the next `table_bits` bits) whose index begins with
  // the code `bits` to `entry`.
  template <typename Entry, std::size_t N>
  static constexpr void fill_code(std::array<Entry, N>& table, int table_bits, std::string_view bits,
                        Entry entry) {
    const int free_bits = table_bits - static_cast<int>(bits.size());
    const std::uint32_t first = code_value(bits) << free_bits;
    for (std::uint32_t i = 0; i < (1U << free_bits); ++i) table[first + i] = entry;
  }

  constexpr Tables() {
    const auto add = [](RunTables& table, const RunCode& code) {
      const RunEntry entry{code.run, static_cast<std::uint8_t>(code.bits.size())};
      fill_code(table.codes, kRunBits, code.bits, entry);
      if (code.bits.size() <= kShortRunBits) fill_code(table.short_codes, kShortRunBits, code.bits, entry);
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
      const Code code = to_code(c.bits);
      if (c.mode == Mode::pass) pass = code;
      if (c.mode == Mode::horizontal) horizontal = code;
      if (c.mode == Mode::vertical) vertical[static_cast<std::size_t>(c.delta + 3)] = code;
    }
    for (int k = 0; k < 64; ++k) {
      white_codes.terminating[k] = to_code(kWhiteTerminating[k].bits);
      black_codes.terminating[k] = to_code(kBlackTerminating[k].bits);
    }
    for (int k = 1; k <= 40; ++k) {
      white_codes.make_up[k] = to_code(k <= 27 ? kWhiteMakeUp[k - 1].bits : kExtendedMakeUp[k - 28].bits);
      black_codes.make_up[k] = to_code(k <= 27 ? kBlackMakeUp[k - 1].bits : kExtendedMakeUp[k - 28].bits);
    }
  }
};

// Made by the compiler: the tables sit in the program's read-only data, at an address the code
// knows, with no first-use check before every look-up.
constexpr Tables kTables;

const Tables& tables() { return kTables; }

// Reads bits most significant first; past the end of the data it reads zeros, and overran()
// tells whether a code took any of them. The next bits wait in a 64-bit register, topped up
// eight bytes at a time: a code costs a shift and a table look-up, not a memory load.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next 32 bits.
  std::uint32_t peek() {
    if (have_ < 32) refill();
    return static_cast<std::uint32_t>(buf_ >> 32);
  }
  // Skips `count` bits, at most 32, after a peek() (which leaves at least 32 taken in).
  void skip(int count) {
    buf_ <<= count;
    have_ -= count;
  }
  // The bits read: those taken in less those waiting. (Kept as few numbers as can be: the row
  // readers keep the reader in registers, with the rows' state beside it.)
  std::uint64_t pos() const { return std::uint64_t{next_} * 8 - static_cast<std::uint64_t>(have_); }
  bool at_end() const { return pos() >= std::uint64_t{size_} * 8; }
  bool overran() const { return pos() > std::uint64_t{size_} * 8; }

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
  std::size_t next_ = 0;  // the next byte to take into buf_ (past the end: zeros taken)
  std::uint64_t buf_ = 0;  // the next bits, most significant first
  int have_ = 0;           // how many of them are taken from whole bytes
};

// One run of the given colour, its make-up codes and its terminating code: false for an invalid
// code or a run longer than `limit`. With `canonical` given, clears it when the make-up codes are
// not the ones a coder writes (codes for 2560 first, then at most one other).
// Inlined into the row readers, so that their copy of the reader stays in registers.
inline __attribute__((always_inline)) bool read_run(BitReader& in, const RunTables& table,
                                                    std::uint32_t limit, std::uint32_t* run,
                                                    bool* canonical = nullptr) {
  std::uint32_t total = 0;
  bool other_make_up = false;
  for (;;) {
    const std::uint32_t bits = in.peek();
    RunEntry e = table.short_codes[bits >> (32 - kShortRunBits)];
    if (e.length == 0) e = table.codes[bits >> (32 - kRunBits)];
    if (e.length == 0) return false;
    in.skip(e.length);
    total += e.run;
    if (total > limit) return false;
    if (e.run < 64) break;
    if (canonical != nullptr) {
      if (other_make_up) *canonical = false;
      other_make_up = e.run != 2560;
    }
  }
  *run = total;
  return true;
}

// The changes of one row followed by three entries at the row's width: wherever the search for
// b1 (the first change right of a0 of the colour a0 is not) stops, b1 and b2 can be read. A 0
// before the changes (data()[-1]) lets the step of b after a vertical mode look one change back
// without asking whether there is one.
class Row {
 public:
  explicit Row(std::uint32_t width) : changes_(std::size_t{width} + 4, width), width_(width) {
    changes_[0] = 0;
  }
  std::uint32_t* data() { return changes_.data() + 1; }
  const std::uint32_t* data() const { return changes_.data() + 1; }
  void set_count(std::size_t n) {
    count_ = n;
    data()[n] = data()[n + 1] = data()[n + 2] = width_;
  }
  void assign(const Changes& c) {
    std::copy(c.begin(), c.end(), data());
    set_count(c.size());
  }
  Changes changes() const { return Changes(data(), data() + count_); }

 private:
  std::vector<std::uint32_t> changes_;
  std::uint32_t width_;
  std::size_t count_ = 0;
};

// Both the reader and the coder of 2-D rows keep b, the index of b1 on the row above (the first
// change right of a0 of the colour a0 is not: its index has the parity of the number of changes
// left of a0), moving it along as a0 moves, rather than searching for it again:
// - after a vertical mode at b1 or right of it, b1 is the next change right of a1 past b;
// - after one left of b1 it is the change before b1 when that lies right of a1, else the one
//   after b1 (the one before that lies left of a0);
// - after a pass mode a0 is b2, and b1 the change after it; after a horizontal mode b1 is the
//   first change of its colour right of a2.
// Each is called only while a1 (or a2) lies left of the row's end: b stays within the three
// entries at the width after the changes.
// (The change before b1 lies left of b1 and so of a1 unless a1 lies left of b1: no need to ask
// which side a1 took. Written so that the choice needs no branch, which mode codes in their
// random order would mispredict.)
inline std::size_t b1_after_vertical(const std::uint32_t* above, std::size_t b, std::uint32_t a1) {
  const std::uint32_t before = above[static_cast<std::ptrdiff_t>(b) - 1];  // may be the 0 before the changes
  std::size_t next = before > a1 ? b - 1 : b + 1;
  while (above[next] <= a1) next += 2;
  return next;
}
inline std::size_t b1_after_horizontal(const std::uint32_t* above, std::size_t b, std::uint32_t a2) {
  while (above[b] <= a2) b += 2;
  return b;
}

// Reads a 2-D coded row against `above`; false when it is not one as a conforming coder
// writes it. With `canonical` given, clears it unless each mode is the one T.6 chooses (pass
// mode when b2 lies left of a1, else vertical mode when a1 is within three of b1, else
// horizontal mode) and each run is coded as coders code it: then the row's bits are those any
// conforming coder writes for it against the same row above.
template <bool kCanonical = false>
bool read_2d_row(BitReader& reader, const Row& above_row, std::uint32_t width, Row* row,
                 bool* canonical = nullptr) {
  BitReader in = reader;  // a local copy the compiler keeps in registers; written back at the end
  const Tables& t = tables();
  const std::uint32_t* above = above_row.data();
  std::uint32_t* out = row->data();
  std::size_t n = 0;
  // a0 + 1, which is 0 for the imaginary white pixel before the row: a1 must be at least this.
  std::uint32_t after_a0 = 0;
  std::size_t b = 0;
  for (;;) {
    const ModeEntry m = t.modes[in.peek() >> (32 - kModeBits)];
    // Nine codes in ten are vertical modes: they come first, out of the switch.
    if (m.mode == Mode::vertical) [[likely]] {
      in.skip(m.length);
      // Left of the row's start a1 wraps round to far right of its end.
      const std::uint32_t a1 = above[b] + static_cast<std::uint32_t>(m.delta);
      if (a1 < after_a0 || a1 > width) return false;
      if constexpr (kCanonical) {
        if (above[b + 1] < a1) *canonical = false;  // b2 left of a1: a pass mode was due
      }
      if (a1 == width) break;
      out[n++] = a1;
      after_a0 = a1 + 1;
      b = b1_after_vertical(above, b, a1);
      continue;
    }
    if (m.mode == Mode::pass) {
      // A coder passes only to a b2 left of the next change, which is at most the width.
      const std::uint32_t b2 = above[b + 1];
      if (b2 >= width) return false;
      in.skip(m.length);
      after_a0 = b2 + 1;
      b += 2;
      continue;
    }
    if (m.mode != Mode::horizontal) return false;
    in.skip(m.length);
    const std::uint32_t start = after_a0 == 0 ? 0 : after_a0 - 1;
    const bool white = (n & 1) == 0;
    std::uint32_t run1 = 0;
    std::uint32_t run2 = 0;
    bool* runs_canonical = kCanonical ? canonical : nullptr;
    if (!read_run(in, white ? t.white : t.black, width - start, &run1, runs_canonical)) return false;
    // Only the row's first run can be empty (a row starting black).
    if (run1 == 0 && after_a0 != 0) return false;
    const std::uint32_t a1 = start + run1;
    if (!read_run(in, white ? t.black : t.white, width - a1, &run2, runs_canonical)) return false;
    if constexpr (kCanonical) {
      const std::int64_t d = std::int64_t{a1} - above[b];
      if (above[b + 1] < a1 || (d >= -3 && d <= 3)) *canonical = false;
    }
    const std::uint32_t a2 = a1 + run2;
    if (run2 == 0 && a2 != width) return false;
    if (a2 == width) {
      if (a1 < width) out[n++] = a1;
      break;
    }
    out[n++] = a1;
    out[n++] = a2;
    after_a0 = a2 + 1;
    b = b1_after_horizontal(above, b, a2);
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

void put(BitWriter* out, const Code& code) {
  out->put(code.bits, static_cast<int>(code.length));
}

void put_run(BitWriter* out, std::uint32_t run, const RunCodes& codes) {
  while (run >= 2560) {
    put(out, codes.make_up[40]);
    run -= 2560;
  }
  if (run >= 64) {
    put(out, codes.make_up[run / 64]);
    run %= 64;
  }
  put(out, codes.terminating[run]);
}

// Codes `row` against `above`, both with their width entries after them, as T.6 decides: pass
// mode when b2 lies left of a1, else vertical mode when a1 is within three of b1, else
// horizontal mode. That choice leaves no freedom: every conforming coder writes these bits.
void code_row(const std::uint32_t* above, const std::uint32_t* row, std::uint32_t width, BitWriter* out) {
  const Tables& t = tables();
  std::uint32_t a0 = 0;  // 0 also before the row: only the first run may then be empty
  std::size_t a = 0;     // index of a1 on the row; also the number of changes left of it
  std::size_t b = 0;
  for (;;) {
    const std::uint32_t a1 = row[a];
    const std::uint32_t b1 = above[b];
    const std::uint32_t b2 = above[b + 1];
    if (b2 < a1) {
      put(out, t.pass);
      a0 = b2;
      b += 2;
      continue;
    }
    const std::int64_t d = std::int64_t{a1} - b1;
    if (d >= -3 && d <= 3) {
      put(out, t.vertical[static_cast<std::size_t>(d + 3)]);
      if (a1 >= width) return;
      a0 = a1;
      ++a;
      b = b1_after_vertical(above, b, a1);
      continue;
    }
    const std::uint32_t a2 = row[a + 1];
    const bool white = (a & 1) == 0;
    put(out, t.horizontal);
    put_run(out, a1 - a0, white ? t.white_codes : t.black_codes);
    put_run(out, a2 - a1, white ? t.black_codes : t.white_codes);
    if (a2 >= width) return;
    a0 = a2;
    a += 2;
    b = b1_after_horizontal(above, b, a2);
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

namespace {

// Reads the rows of a strip of Group 3 data into `above` and `row` (the last row read ends in
// *above), and when `out` is given codes each in 2-D mode against the one before it, the strip's
// first against what *above holds on entry.
bool read_g3_rows(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                  std::uint32_t rows, bool two_d, Row** above, Row** row, BitWriter* out) {
  if (width == 0 || rows == 0) return false;
  BitReader in(data, size);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (in.skip_zeros() < 11 || in.at_end()) return false;  // the end-of-line code
    in.skip(1);
    bool one_d = true;
    if (two_d) {
      one_d = (in.peek() >> 31) != 0;
      in.skip(1);
      if (!one_d && r == 0) return false;
    }
    const std::uint64_t start = in.pos();
    bool canonical = true;
    bool ok = false;
    if (one_d) {
      ok = read_1d_row(in, width, *row);
      canonical = false;
    } else if (out != nullptr) {
      ok = read_2d_row<true>(in, **above, width, *row, &canonical);
    } else {
      ok = read_2d_row(in, **above, width, *row);
    }
    if (!ok || in.overran()) return false;
    // A 2-D row coded as T.6 codes it is already its Group 4 coding (the row above is the same
    // in both): its bits are copied. Other rows are coded.
    if (out != nullptr) {
      if (canonical) {
        out->copy(data, start, in.pos());
      } else {
        code_row((*above)->data(), (*row)->data(), width, out);
      }
    }
    std::swap(*above, *row);
  }
  return only_end_codes_follow(in, two_d);
}

}  // namespace

bool read_g3(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
             bool two_d) {
  Row first(width);
  Row second(width);
  Row* above = &first;
  Row* row = &second;
  return read_g3_rows(data, size, width, rows, two_d, &above, &row, nullptr);
}

bool recode_g3_as_g4(const std::vector<const std::uint8_t*>& data,
                     const std::vector<std::size_t>& size, const std::vector<std::uint32_t>& rows,
                     std::uint32_t width, bool two_d, ScratchBytes* out) {
  if (width == 0) return false;
  ScratchBytes coded;
  BitWriter w(&coded);
  Row first(width);
  Row second(width);
  Row* above = &first;
  Row* row = &second;
  above->set_count(0);  // the white row above the page
  for (std::size_t s = 0; s < data.size(); ++s) {
    if (!read_g3_rows(data[s], size[s], width, rows[s], two_d, &above, &row, &w)) return false;
  }
  w.finish();
  *out = std::move(coded);
  return true;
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
