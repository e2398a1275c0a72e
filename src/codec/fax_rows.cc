#include "codec/fax_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Vertical and pass first: the row reader tells them from the rest with one comparison.
enum class Mode : std::uint8_t { vertical, pass, horizontal, none, invalid };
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
// A mode code as the row reader takes it.
struct alignas(8) ModeEntry {
  std::uint8_t length = 0;
  Mode mode = Mode::invalid;
  std::int8_t delta = 0;  // a1 - b1, for vertical modes
  std::uint8_t ones = 0;  // in run_modes: vertical mode 0 codes before the mode code
  std::int8_t last = 0;   // ones - 1; -kRowLead without any
  // For the steps vertical and pass modes share (see read_2d_code): 1 for a pass mode, else 0;
  // 0 for a pass mode, else 1; 2 for a pass mode, else 1.
  std::uint8_t pass = 0;
  std::uint8_t vertical = 0;
  std::uint8_t step = 0;
};
constexpr int kModeBits = 7;
// Two codes in three are vertical mode 0, a single 1 bit, and they come in runs. A second table,
// indexed by the next kRunModeBits bits, gives the run of them those bits begin with (`ones`)
// and the mode code after it, where the bits hold all of it (else Mode::none); `length` counts
// the bits of both.
constexpr int kRunModeBits = 12;
// Entries of a row before its changes: the one before them (see Row), and two more that a
// pointer to the row's changes may reach back to.
constexpr int kRowLead = 3;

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
  std::array<ModeEntry, 1U << kRunModeBits> run_modes{};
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
      const bool pass_mode = c.mode == Mode::pass;
      fill_code(modes, kModeBits, c.bits,
                ModeEntry{static_cast<std::uint8_t>(c.bits.size()), c.mode,
                          static_cast<std::int8_t>(c.delta), 0, 0, std::uint8_t{pass_mode},
                          std::uint8_t{!pass_mode}, static_cast<std::uint8_t>(pass_mode ? 2 : 1)});
      const Code code = to_code(c.bits);
      if (c.mode == Mode::pass) pass = code;
      if (c.mode == Mode::horizontal) horizontal = code;
      if (c.mode == Mode::vertical) vertical[static_cast<std::size_t>(c.delta + 3)] = code;
    }
    for (std::uint32_t i = 0; i < (1U << kRunModeBits); ++i) {
      std::uint8_t ones = 0;
      while (ones < kRunModeBits && ((i >> (kRunModeBits - 1 - ones)) & 1) != 0) ++ones;
      const std::uint32_t rest = (i << ones) & ((1U << kRunModeBits) - 1);  // zeros shifted in
      ModeEntry e = modes[rest >> (kRunModeBits - kModeBits)];
      // Invalid codes are told by kModeBits bits; where the rest holds fewer than a code
      // needs, the code is read afresh once the run is skipped.
      const int code_bits = e.mode == Mode::invalid ? kModeBits : e.length;
      if (ones == kRunModeBits || code_bits > kRunModeBits - ones) {
        e = ModeEntry{};
        e.mode = Mode::none;
        e.length = 0;
      }
      e.length = static_cast<std::uint8_t>(e.length + ones);
      e.ones = ones;
      e.last = static_cast<std::int8_t>(ones == 0 ? -kRowLead : ones - 1);
      run_modes[i] = e;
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
// eight bytes at a time: a code costs a shift and a table look-up, not a memory load. Where a
// top-up is due is a branch taken every few codes, which no predictor learns: the loop that
// reads Group 4 rows tops up before every other code instead, with no branch.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size)
      : data_(data),
        end_(data + size),
        next_(data),
        eight_left_(size >= 8 ? reinterpret_cast<std::uintptr_t>(end_ - 8) + 1 : 0) {}

  // The next 32 bits.
  std::uint32_t peek() {
    if (have_ < 32) refill();
    return static_cast<std::uint32_t>(buf_ >> 32);
  }
  // The same, topping up with no branch but near the end of the data (a branch taken every
  // few codes is one a predictor cannot learn).
  std::uint32_t peek_topped_up() {
    if (reinterpret_cast<std::uintptr_t>(next_) >= eight_left_) [[unlikely]] return peek();
    buf_ |= load_bits() >> have_;
    next_ += (63 - have_) >> 3;
    have_ |= 56;  // adds the whole bytes taken in
    return static_cast<std::uint32_t>(buf_ >> 32);
  }
  // The next 32 bits, of which as many are taken in as the last peek() left: a reader that
  // knows that is enough needs no top-up.
  std::uint32_t top() const { return static_cast<std::uint32_t>(buf_ >> 32); }
  // Skips `count` bits, at most 32, after a peek() (which leaves at least 32 taken in).
  void skip(int count) {
    buf_ <<= count;
    have_ -= count;
  }
  // The bits read: those taken in less those waiting. (Kept as few numbers as can be: the row
  // readers keep the reader in registers, with the rows' state beside it.)
  std::uint64_t pos() const {
    return (static_cast<std::uint64_t>(next_ - data_) + zeros_) * 8 -
           static_cast<std::uint64_t>(have_);
  }
  bool at_end() const { return pos() >= size() * 8; }
  bool overran() const { return pos() > size() * 8; }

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
  std::uint64_t size() const { return static_cast<std::uint64_t>(end_ - data_); }

  // The 64 bits from next_ on (at least 8 bytes before the end).
  std::uint64_t load_bits() const {
    std::uint64_t v = 0;
    std::memcpy(&v, next_, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }

  void refill() {
    if (reinterpret_cast<std::uintptr_t>(next_) < eight_left_) [[likely]] {
      // Bits below the whole bytes taken are the next byte's own first bits, so OR-ing them in
      // again at the next top-up changes nothing.
      buf_ |= load_bits() >> have_;
      const int take = (63 - have_) >> 3;
      next_ += take;
      have_ += take * 8;
      return;
    }
    while (have_ <= 56) {
      std::uint64_t byte = 0;
      if (next_ != end_) {
        byte = *next_++;
      } else {
        ++zeros_;
      }
      buf_ |= byte << (56 - have_);
      have_ += 8;
    }
  }

  const std::uint8_t* data_;
  const std::uint8_t* end_;
  const std::uint8_t* next_;  // the next byte to take into buf_
  std::uintptr_t eight_left_;  // next_ is below this while eight bytes or more are left
  std::uint64_t buf_ = 0;     // the next bits, most significant first
  int have_ = 0;              // how many of them are taken from whole bytes
  std::uint32_t zeros_ = 0;   // bytes of zeros taken past the end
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

// The entry before the changes of a row while it is read: a0 + 1 is 0 at the row's start.
constexpr std::uint32_t kBeforeRow = ~std::uint32_t{0};

// Entries of a row besides its changes: the 0 before them, the three width entries after them,
// and more that a copy of kCopiedChanges changes at once may write to or read from.
constexpr std::size_t kCopiedChanges = kRunModeBits;
constexpr std::size_t kRowExtra = kRowLead + 3 + kCopiedChanges;

// The changes of one row followed by three entries at the row's width: wherever the search for
// b1 (the first change right of a0 of the colour a0 is not) stops, b1 and b2 can be read. A 0
// before the changes (data()[-1]) lets the step of b after a vertical mode look one change back
// without asking whether there is one; while the row itself is read, kBeforeRow stands there.
class Row {
 public:
  explicit Row(std::uint32_t width) : changes_(std::size_t{width} + kRowExtra, width), width_(width) {
    data()[-1] = 0;
  }
  std::uint32_t* data() { return changes_.data() + kRowLead; }
  const std::uint32_t* data() const { return changes_.data() + kRowLead; }
  // The first width entry after the changes.
  const std::uint32_t* end() const { return data() + count_; }
  void set_count(std::size_t n) {
    count_ = n;
    data()[-1] = 0;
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
// random order would mispredict.) The reader takes the same steps on pointers, in read_2d_code.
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

// The state of a 2-D row being read, as the loops that read codes keep it in registers: where
// b1 is on the row above, where the row's next change goes, and a0 + 1 (0 for the imaginary
// white pixel before the row: a1 must be at least this).
struct RowCursor {
  const std::uint32_t* b1;
  std::uint32_t* out;
  std::uint32_t after_a0;
};

// The move of b1 after a horizontal mode, on a pointer into the row.
inline const std::uint32_t* b1_after_horizontal(const std::uint32_t* b1, std::uint32_t a2) {
  while (*b1 <= a2) b1 += 2;
  return b1;
}

enum class CodeRead : std::uint8_t { more, row_end, invalid };

// Copies kCopiedChanges changes, as many as a run of vertical mode 0 codes in run_modes.
inline void copy_changes(const std::uint32_t* from, std::uint32_t* to) {
#if defined(__SSE2__)
  // (Written out: a memcpy here leaves the compiler a temporary on the stack beside b1.)
  for (std::size_t i = 0; i < kCopiedChanges; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
#else
  std::memcpy(to, from, kCopiedChanges * sizeof(std::uint32_t));
#endif
}

// Reads the next mode code of a 2-D row, after the run of vertical mode 0 codes before it if
// any (with its runs, for a horizontal mode), against the row above that `cursor.b1` points into
// (`above_end` is where its changes end), adding the changes they code at `cursor.out` (`row` is
// where the row's changes begin). `row_end` when a code ends the row, `invalid` when one is not
// as a conforming coder writes it there. With `canonical` given, clears it unless each mode is
// the one T.6 chooses (pass mode when b2 lies left of a1, else vertical mode when a1 is within
// three of b1, else horizontal mode) and its runs are coded as coders code them. Without
// kTopUp, the reader must hold kRunModeBits bits or more.
template <bool kCanonical = false, bool kTopUp = true>
inline __attribute__((always_inline)) CodeRead read_2d_code(BitReader& in, RowCursor& cursor,
                                                            const std::uint32_t* row,
                                                            const std::uint32_t* above_end,
                                                            std::uint32_t width,
                                                            bool* canonical = nullptr) {
  const Tables& t = tables();
  // Scalars, not members: what the compiler keeps in registers.
  const std::uint32_t* b1 = cursor.b1;
  std::uint32_t* out = cursor.out;
  std::uint32_t after_a0 = cursor.after_a0;
  const auto done = [&](CodeRead r) {
    cursor = RowCursor{b1, out, after_a0};
    return r;
  };
  const ModeEntry& m =
      t.run_modes[(kTopUp ? in.peek_topped_up() : in.top()) >> (32 - kRunModeBits)];
  // First the run of vertical mode 0 codes: each is a change at b1, and b1 moves on by one. A
  // code at or past the end of the row above ends the row.
  // (b1 lies at most two entries past the row's end; `last` points no further back than the
  // entries before the row.)
  if (b1 + m.last >= above_end) [[unlikely]] {
    std::ptrdiff_t before_end = above_end - b1;
    before_end &= ~(before_end >> 63);  // 0 where b1 lies past the end
    // (A loop, not std::copy: a call here would cost the loops that read codes the registers a
    // call clobbers.)
    for (std::ptrdiff_t i = 0; i < before_end; ++i) *out++ = *b1++;
    in.skip(static_cast<int>(before_end) + 1);
    return done(CodeRead::row_end);
  }
  copy_changes(b1, out);
  b1 += m.ones;
  out += m.ones;
  // a0 is the last of them, if any. (Without one, the change before is a0 or left of it; at the
  // row's start it is the -1 there, for the white pixel before the row.)
  after_a0 = std::max(after_a0, out[-1] + 1);
  in.skip(m.length);
  if (m.mode <= Mode::pass) [[likely]] {
    // Vertical and pass modes are read by the same steps, with no branch between them (their
    // codes come in no order a branch predictor could learn): the change they reach is b1 +
    // delta, or b2 for a pass mode, which becomes a0 and, for a vertical mode, a change of the
    // row; b1 moves on by one change, or two for a pass mode, less two when the change before
    // b1 lies right of a1 (see b1_after_vertical). Left of the row's start a1 wraps round to
    // far right of its end; b2 (with b1 at the width, one of the width entries) lies right of
    // a0.
    const std::uint32_t a = b1[m.pass] + static_cast<std::uint32_t>(m.delta);
    if (a < after_a0 || a >= width) [[unlikely]] {
      // Left of a0 or past the row's end; only a vertical mode may end the row. (A coder
      // passes only to a b2 left of the next change, which is at most the width.)
      return done(a == width && m.mode == Mode::vertical ? CodeRead::row_end : CodeRead::invalid);
    }
    if constexpr (kCanonical) {
      if (b1[1] < a) *canonical = false;  // b2 left of a1: a pass mode was due
    }
    *out = a;
    out += m.vertical;
    after_a0 = a + 1;
    // After a pass mode the change before b1 lies left of b1 and so of b2.
    const std::uint32_t* next = b1 + m.step - 2 * std::size_t{b1[-1] > a};
    while (*next <= a) next += 2;
    b1 = next;
    return done(CodeRead::more);
  }
  if (m.mode == Mode::none) return done(CodeRead::more);  // a run with no code after it in these bits
  if (m.mode != Mode::horizontal) return done(CodeRead::invalid);
  const std::uint32_t start = after_a0 == 0 ? 0 : after_a0 - 1;
  const bool white = ((out - row) & 1) == 0;
  std::uint32_t run1 = 0;
  std::uint32_t run2 = 0;
  bool* runs_canonical = kCanonical ? canonical : nullptr;
  if (!read_run(in, white ? t.white : t.black, width - start, &run1, runs_canonical)) {
    return done(CodeRead::invalid);
  }
  // Only the row's first run can be empty (a row starting black).
  if (run1 == 0 && after_a0 != 0) return done(CodeRead::invalid);
  const std::uint32_t a1 = start + run1;
  if (!read_run(in, white ? t.black : t.white, width - a1, &run2, runs_canonical)) {
    return done(CodeRead::invalid);
  }
  if constexpr (kCanonical) {
    const std::int64_t d = std::int64_t{a1} - *b1;
    if (b1[1] < a1 || (d >= -3 && d <= 3)) *canonical = false;
  }
  const std::uint32_t a2 = a1 + run2;
  if (run2 == 0 && a2 != width) return done(CodeRead::invalid);
  if (a2 == width) {
    if (a1 < width) *out++ = a1;
    return done(CodeRead::row_end);
  }
  out[0] = a1;
  out[1] = a2;
  out += 2;
  after_a0 = a2 + 1;
  b1 = b1_after_horizontal(b1, a2);
  return done(CodeRead::more);
}

// Reads a 2-D coded row against `above`; false when it is not one as a conforming coder
// writes it. With `canonical` given, clears it unless each code is as read_2d_code asks: then
// the row's bits are those any conforming coder writes for it against the same row above.
template <bool kCanonical = false>
bool read_2d_row(BitReader& reader, const Row& above_row, std::uint32_t width, Row* row,
                 bool* canonical = nullptr) {
  BitReader in = reader;  // a local copy the compiler keeps in registers; written back at the end
  std::uint32_t* const changes = row->data();
  const std::uint32_t* const above_end = above_row.end();
  changes[-1] = kBeforeRow;
  RowCursor at{above_row.data(), changes, 0};
  for (;;) {
    const CodeRead r = read_2d_code<kCanonical>(in, at, changes, above_end, width, canonical);
    if (r == CodeRead::more) [[likely]] continue;
    if (r == CodeRead::invalid) return false;
    break;
  }
  row->set_count(static_cast<std::size_t>(at.out - changes));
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

// Where the reading of a Group 4 strip stands: values the loop that reads codes keeps in
// registers (it makes no call, which would clobber them).
struct G4Position {
  BitReader in{nullptr, 0};
  RowCursor at{};
};

// The two rows a Group 4 strip is read with, the row above and the row being read, and how many
// rows are left.
class G4Rows {
 public:
  // Sets up for `rows` rows `width` pixels wide (both at least 1) and `position` for the first
  // row, read from `data`.
  G4Rows(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
         G4Position* position)
      : rows_(2 * (std::size_t{width} + kRowExtra)), width_(width), rows_left_(rows) {
    above_ = rows_.data() + kRowLead;
    row_ = above_ + width + kRowExtra;
    above_[-1] = 0;
    row_[-1] = kBeforeRow;
    above_[0] = above_[1] = above_[2] = width_;  // the white row above the strip
    above_end_ = above_;
    position->in = BitReader(data, size);
    position->at = RowCursor{above_, row_, 0};
  }

  std::uint32_t width() const { return width_; }
  const std::uint32_t* row() const { return row_; }
  const std::uint32_t* above() const { return above_; }
  const std::uint32_t* above_end() const { return above_end_; }

  // After a code ended the row: the row becomes the one above the next. False when the strip
  // has no more rows, or the row took bits past the end of the data (then no row can follow:
  // past the end every bit is 0, which begins no code).
  inline __attribute__((always_inline)) bool next_row(const BitReader& in, RowCursor* at) {
    at->out[0] = at->out[1] = at->out[2] = width_;
    above_end_ = at->out;
    row_[-1] = 0;
    above_[-1] = kBeforeRow;
    std::swap(above_, row_);
    *at = RowCursor{above_, row_, 0};
    return --rows_left_ != 0 && !in.overran();
  }

  // Whether the strip read in full, once next_row has returned false.
  bool accepted(BitReader in) const {
    return rows_left_ == 0 && !in.overran() && only_end_codes_follow(in, false);
  }

 private:
  std::vector<std::uint32_t> rows_;
  std::uint32_t* above_ = nullptr;
  std::uint32_t* row_ = nullptr;
  const std::uint32_t* above_end_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t rows_left_ = 0;
};

enum class RowsRead : std::uint8_t { more, done, invalid };

// Reads the strip's rows to the end (`done`, which may yet hold a row that took bits past the
// end of the data: accepted() tells), or with `one_row` only its next row (`more` when there is
// more to read). `invalid` where a code is not one a conforming coder writes there.
inline __attribute__((always_inline)) RowsRead read_rows(G4Rows& rows, G4Position& at_code,
                                                         bool one_row) {
  BitReader& in = at_code.in;
  RowCursor& at = at_code.at;
  // Codes two at a time: the first tops the reader up to at least 56 bits, of which it takes at
  // most kRunModeBits, or leaves at least 19 (a horizontal mode's runs are read with peek(),
  // which tops up to 32 bits before each code of at most 13), so the second needs no top-up.
  for (;;) {
    CodeRead r = read_2d_code(in, at, rows.row(), rows.above_end(), rows.width());
    if (r != CodeRead::more) [[unlikely]] {
      if (r == CodeRead::invalid) return RowsRead::invalid;
      if (!rows.next_row(in, &at)) return RowsRead::done;
      if (one_row) return RowsRead::more;
    }
    r = read_2d_code<false, false>(in, at, rows.row(), rows.above_end(), rows.width());
    if (r != CodeRead::more) [[unlikely]] {
      if (r == CodeRead::invalid) return RowsRead::invalid;
      if (!rows.next_row(in, &at)) return RowsRead::done;
      if (one_row) return RowsRead::more;
    }
  }
}

}  // namespace

bool read_g4(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
             G4Strip* strip) {
  if (width == 0 || rows == 0) return false;
  G4Position at;
  G4Rows reader(data, size, width, rows, &at);
  // The first row alone where it is asked for, so that the loop that reads the rest makes no
  // call.
  if (strip != nullptr) {
    const RowsRead first = read_rows(reader, at, true);
    if (first == RowsRead::invalid) return false;
    strip->first_row_end = at.in.pos();
    strip->first_row = Changes(reader.above(), reader.above_end());
    if (first == RowsRead::more && read_rows(reader, at, false) == RowsRead::invalid) return false;
    strip->end = at.in.pos();
    strip->last_row = Changes(reader.above(), reader.above_end());
  } else if (read_rows(reader, at, false) == RowsRead::invalid) {
    return false;
  }
  return reader.accepted(at.in);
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
