#include "codec/deflate_walk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tessconv::pdfw {

namespace {

// Least-significant-bit-first reader with a 64-bit buffer. Reading past the end yields zero
// bits and marks the reader overrun; callers check before trusting a result.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  void refill() {
    if (count_ > 56) return;
    if (in_ + 8 <= size_) {
      std::uint64_t w;
      std::memcpy(&w, data_ + in_, 8);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      buf_ |= w << count_;
      in_ += static_cast<std::size_t>((63 - count_) >> 3);
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      const std::uint64_t b = in_ < size_ ? data_[in_] : 0;
      buf_ |= b << count_;
      count_ += 8;
      ++in_;
    }
  }
  // Up to 32 bits.
  std::uint32_t peek(int n) {
    if (count_ < n) refill();
    return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1));
  }
  void drop(int n) {
    buf_ >>= n;
    count_ -= n;
  }
  // At least 48 bits buffered afterwards (zeros past the end): enough for a length or literal
  // code, its extra bits, a distance code and its extra bits, read unchecked. False once the
  // reader has gone well beyond the data (zero bits past the end still decode to symbols,
  // further than any code reaches).
  bool ensure() {
    if (count_ >= 48) return true;
    refill();
    return in_ <= size_ + 16;
  }
  std::uint32_t peek_unchecked(int n) const {
    return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1));
  }
  std::uint32_t take_unchecked(int n) {
    const std::uint32_t v = peek_unchecked(n);
    drop(n);
    return v;
  }
  std::uint32_t bits(int n) {
    if (n == 0) return 0;
    const std::uint32_t v = peek(n);
    drop(n);
    return v;
  }
  std::uint64_t position() const { return std::uint64_t{in_} * 8 - static_cast<std::uint64_t>(count_); }
  bool overrun() const { return position() > std::uint64_t{size_} * 8; }
  // Moves to the next byte boundary and returns the byte index there.
  std::size_t align() {
    const std::uint64_t byte = (position() + 7) / 8;
    seek_byte(static_cast<std::size_t>(byte));
    return static_cast<std::size_t>(byte);
  }
  void seek_byte(std::size_t byte) {
    in_ = byte;
    buf_ = 0;
    count_ = 0;
  }
  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t in_ = 0;
  std::uint64_t buf_ = 0;
  int count_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: the count of codes of each length and the symbols in code order.
// What the fast tables below do not cover is decoded from it a bit at a time.
struct Canonical {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 288> symbol{};
  bool empty = true;

  // `kind_codes` is the code-length code, which zlib refuses when incomplete; literal/length and
  // distance codes may be incomplete only when they consist of one code of one bit.
  bool build(const std::uint8_t* lengths, int n, bool kind_codes) {
    count.fill(0);
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    empty = count[0] == n;
    if (empty) return true;  // no codes: any use of it fails to decode
    int left = 1;
    int max_len = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      left <<= 1;
      left -= count[len];
      if (left < 0) return false;  // over-subscribed
      if (count[len]) max_len = len;
    }
    if (left > 0 && (kind_codes || max_len != 1)) return false;  // incomplete
    std::array<std::uint16_t, kMaxBits + 2> offset{};
    for (int len = 1; len <= kMaxBits; ++len) {
      offset[len + 1] = static_cast<std::uint16_t>(offset[len] + count[len]);
    }
    for (int i = 0; i < n; ++i) {
      if (lengths[i]) symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    return true;
  }

  // Decodes one symbol a bit at a time; -1 for a bit pattern that is no code.
  int decode(BitReader& in) const {
    if (empty) return -1;
    int code = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= static_cast<int>(in.bits(1));
      const int n = count[len];
      if (code - first < n) return symbol[index + code - first];
      index += n;
      first += n;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }

  // Fills `table` (2^bits entries, indexed by the next `bits` bits of the stream, which hold a
  // code bit-reversed) with (symbol << 4) | length for every code of up to `bits` bits; the
  // entries no such code starts stay 0.
  void fill_table(int bits, std::uint16_t* table) const {
    std::fill(table, table + (std::size_t{1} << bits), std::uint16_t{0});
    if (empty) return;
    std::uint32_t code = 0;
    int index = 0;
    for (int len = 1; len <= bits; ++len) {
      for (int k = 0; k < count[len]; ++k, ++code, ++index) {
        std::uint32_t rev = 0;
        for (int b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
        const auto entry = static_cast<std::uint16_t>((symbol[index] << 4) | len);
        for (std::uint32_t fill = rev; fill < (1u << bits); fill += 1u << len) table[fill] = entry;
      }
      code <<= 1;
    }
  }
};

constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
    131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The walk's tables for one block. Literals are only counted, never produced, so one lookup in
// the literal/length table takes every whole literal code among the next kLitBits bits, and the
// length code after them when it fits too (scanned data and prediction residuals code most
// literals in 4 to 6 bits):
//   bits 0-4: code bits taken; 5-8: literals; 9: a length code follows them; 10-12: its extra
//   bits; 16-24: its base length. kSlow: an end-of-block code, or a code longer than the window
//   (or none) first: decoded from the canonical code.
// Distance entries: base << 8 | extra bits << 4 | code bits; 0 as above.
constexpr int kLitBits = 11;
constexpr int kDistBits = 10;
constexpr std::uint32_t kSlow = 1u << 31;
constexpr std::uint32_t kHasLength = 1u << 9;

struct BlockCodes {
  Canonical lit;
  Canonical dist;
  std::array<std::uint32_t, 1u << kLitBits> lit_table;
  std::array<std::uint32_t, 1u << kDistBits> dist_table;

  void fill_tables() {
    std::array<std::uint16_t, 1u << kLitBits> single;
    lit.fill_table(kLitBits, single.data());
    for (std::uint32_t i = 0; i < single.size(); ++i) {
      std::uint32_t bits = 0;
      std::uint32_t count = 0;
      std::uint32_t entry = 0;
      for (;;) {
        const std::uint32_t next = single[i >> bits];
        const std::uint32_t next_len = next & 15;
        const std::uint32_t sym = next >> 4;
        if (next == 0 || next_len > kLitBits - bits || sym == 256 || sym > 285) break;
        bits += next_len;
        if (sym > 256) {
          entry = kHasLength | std::uint32_t{kLengthBase[sym - 257]} << 16 |
                  std::uint32_t{kLengthExtra[sym - 257]} << 10;
          break;
        }
        ++count;
      }
      lit_table[i] = bits == 0 ? kSlow : entry | count << 5 | bits;
    }
    std::array<std::uint16_t, 1u << kDistBits> dsingle;
    dist.fill_table(kDistBits, dsingle.data());
    for (std::uint32_t i = 0; i < dsingle.size(); ++i) {
      const std::uint32_t e = dsingle[i];
      const std::uint32_t sym = e >> 4;
      dist_table[i] = e == 0 || sym >= 30
                          ? 0
                          : std::uint32_t{kDistBase[sym]} << 8 |
                                std::uint32_t{kDistExtra[sym]} << 4 | (e & 15);
    }
  }
};

bool walk_codes(BitReader& in, const BlockCodes& codes, std::uint64_t max, std::uint64_t* decoded) {
  std::uint64_t out = *decoded;
  std::uint32_t bad = 0;
  for (;;) {
    if (!in.ensure()) return false;
    const std::uint32_t e = codes.lit_table[in.peek_unchecked(kLitBits)];
    std::uint64_t length = 0;
    if (e & kSlow) [[unlikely]] {
      const int sym = codes.lit.decode(in);
      if (sym < 0) return false;
      if (sym < 256) {
        ++out;
        continue;
      }
      if (sym == 256) break;
      const int l = sym - 257;
      if (l >= 29) return false;
      in.ensure();
      length = kLengthBase[l] + in.take_unchecked(kLengthExtra[l]);
    } else {
      in.drop(static_cast<int>(e & 31));
      out += (e >> 5) & 15;
      if (!(e & kHasLength)) continue;
      length = (e >> 16) + in.take_unchecked(static_cast<int>((e >> 10) & 7));
    }
    const std::uint32_t d = codes.dist_table[in.peek_unchecked(kDistBits)];
    std::uint64_t distance = 0;
    if (d != 0) [[likely]] {
      in.drop(static_cast<int>(d & 15));
      distance = (d >> 8) + in.take_unchecked(static_cast<int>((d >> 4) & 15));
    } else {
      const int sym = codes.dist.decode(in);
      if (sym < 0 || sym >= 30) return false;
      in.ensure();
      distance = kDistBase[sym] + in.take_unchecked(kDistExtra[sym]);
    }
    bad |= distance > out;  // before the start of the stream
    out += length;
  }
  if (bad || out > max || in.overrun()) return false;
  *decoded = out;
  return true;
}

bool fixed_codes(BlockCodes* codes) {
  std::array<std::uint8_t, 288> l{};
  for (int i = 0; i < 144; ++i) l[i] = 8;
  for (int i = 144; i < 256; ++i) l[i] = 9;
  for (int i = 256; i < 280; ++i) l[i] = 7;
  for (int i = 280; i < 288; ++i) l[i] = 8;
  std::array<std::uint8_t, 32> d{};  // 30 and 31 are codes too, though no distance
  d.fill(5);
  if (!codes->lit.build(l.data(), 288, false) || !codes->dist.build(d.data(), 32, false)) return false;
  codes->fill_tables();
  return true;
}

bool dynamic_codes(BitReader& in, BlockCodes* codes) {
  const int nlen = static_cast<int>(in.bits(5)) + 257;
  const int ndist = static_cast<int>(in.bits(5)) + 1;
  const int ncode = static_cast<int>(in.bits(4)) + 4;
  if (nlen > 286 || ndist > 30) return false;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> code_lengths{};
  for (int i = 0; i < ncode; ++i) code_lengths[kOrder[i]] = static_cast<std::uint8_t>(in.bits(3));
  Canonical lencode;
  if (!lencode.build(code_lengths.data(), 19, true)) return false;
  std::array<std::uint8_t, 286 + 30> lengths{};
  int i = 0;
  while (i < nlen + ndist) {
    const int sym = lencode.decode(in);
    if (sym < 0) return false;
    if (sym < 16) {
      lengths[i++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(in.bits(2));
    } else if (sym == 17) {
      repeat = 3 + static_cast<int>(in.bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.bits(7));
    }
    if (i + repeat > nlen + ndist) return false;
    while (repeat--) lengths[i++] = value;
  }
  if (in.overrun() || lengths[256] == 0) return false;  // no end-of-block code
  if (!codes->lit.build(lengths.data(), nlen, false) ||
      !codes->dist.build(lengths.data() + nlen, ndist, false)) {
    return false;
  }
  codes->fill_tables();
  return true;
}

}  // namespace

bool walk_deflate(const std::uint8_t* data, std::size_t size, std::uint64_t max_decoded,
                  DeflateWalk* walk) {
  BitReader in(data, size);
  DeflateWalk w;
  BlockCodes codes;
  for (;;) {
    const std::uint64_t header = in.position();
    const std::uint32_t last = in.bits(1);
    const std::uint32_t type = in.bits(2);
    if (type == 0) {
      const std::size_t at = in.align();
      if (at + 4 > size) return false;
      const std::uint32_t len = data[at] | (std::uint32_t{data[at + 1]} << 8);
      const std::uint32_t nlen = data[at + 2] | (std::uint32_t{data[at + 3]} << 8);
      if ((len ^ 0xFFFFu) != nlen || at + 4 + len > size) return false;
      in.seek_byte(at + 4 + len);
      w.decoded += len;
      if (w.decoded > max_decoded) return false;
    } else if (type == 1 || type == 2) {
      if (type == 1 ? !fixed_codes(&codes) : !dynamic_codes(in, &codes)) return false;
      if (!walk_codes(in, codes, max_decoded, &w.decoded)) return false;
    } else {
      return false;
    }
    if (in.overrun()) return false;
    if (last) {
      w.final_block_bit = header;
      w.end_bit = in.position();
      *walk = w;
      return true;
    }
  }
}

}  // namespace tessconv::pdfw
