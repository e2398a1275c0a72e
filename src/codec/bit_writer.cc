#include "codec/bit_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessconv::pdfw {
namespace {

// `count` bits (1 to 8) of `data` from bit `pos`, as the low bits of the result.
std::uint32_t bits_at(const std::uint8_t* data, std::size_t size, std::uint64_t pos, int count) {
  const std::size_t byte = static_cast<std::size_t>(pos / 8);
  std::uint32_t two = std::uint32_t{data[byte]} << 8;
  if (byte + 1 < size) two |= data[byte + 1];
  const int shift = 16 - static_cast<int>(pos % 8) - count;
  return (two >> shift) & ((1U << count) - 1);
}

std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

void store_be64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

}  // namespace

void BitWriter::write_word() {
  have_ -= 32;
  std::uint32_t word = static_cast<std::uint32_t>(acc_ >> have_);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  const std::size_t at = out_->size();
  out_->resize(at + 4);
  std::memcpy(out_->data() + at, &word, 4);
}

void BitWriter::write_whole_bytes() {
  while (have_ >= 8) {
    have_ -= 8;
    out_->push_back(static_cast<std::uint8_t>(acc_ >> have_));
  }
}

void BitWriter::copy(const std::uint8_t* data, std::uint64_t from, std::uint64_t to) {
  if (from >= to) return;
  // Every bit read lies before `to`: the bytes up to it are all the data there is to know of.
  const std::size_t size = static_cast<std::size_t>((to + 7) / 8);
  write_whole_bytes();
  if (have_ > 0) {
    // Complete the pending byte first: the rest then starts on a byte boundary of `out`.
    const int take = static_cast<int>(std::min<std::uint64_t>(8 - have_, to - from));
    put(bits_at(data, size, from, take), take);
    from += static_cast<std::uint64_t>(take);
    if (from == to) return;
    write_whole_bytes();
  }
  const std::size_t whole = static_cast<std::size_t>((to - from) / 8);
  const int shift = static_cast<int>(from % 8);
  const std::size_t first = static_cast<std::size_t>(from / 8);
  const std::size_t at = out_->size();
  out_->resize(at + whole);
  std::uint8_t* dst = out_->data() + at;
  if (shift == 0) {
    if (whole > 0) std::memcpy(dst, data + first, whole);
  } else {
    std::size_t j = 0;
    // Eight bytes at a time while a ninth can be read after them.
    for (; j + 8 <= whole && first + j + 9 <= size; j += 8) {
      const std::uint64_t w = (load_be64(data + first + j) << shift) | (data[first + j + 8] >> (8 - shift));
      store_be64(dst + j, w);
    }
    for (; j < whole; ++j) {
      // Output byte j takes the end of source byte first + j and the start of the next, which
      // holds bits before `to` and so lies within the data.
      const std::uint32_t hi = data[first + j];
      const std::uint32_t lo = first + j + 1 < size ? data[first + j + 1] : 0;
      dst[j] = static_cast<std::uint8_t>((hi << shift) | (lo >> (8 - shift)));
    }
  }
  const int tail = static_cast<int>((to - from) % 8);
  if (tail > 0) put(bits_at(data, size, to - static_cast<std::uint64_t>(tail), tail), tail);
}

void BitWriter::finish() {
  write_whole_bytes();
  if (have_ > 0) out_->push_back(static_cast<std::uint8_t>(acc_ << (8 - have_)));
  have_ = 0;
}

}  // namespace tessconv::pdfw
