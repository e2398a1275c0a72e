// Writing a bit string, most significant bit first: codes of any width, and spans of another
// bit string copied at any bit offset. How coded strips whose codes do not end on byte
// boundaries are joined (LZW, Group 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/scratch_bytes.h"

namespace tessconv::pdfw {

class BitWriter {
 public:
  // Appends to `out`.
  explicit BitWriter(ScratchBytes* out) : out_(out) {}
  // The low `count` bits of `code` (count at most 32).
  void put(std::uint32_t code, int count);
  // Bits [from, to) of `data`, wherever they start.
  void copy(const std::uint8_t* data, std::uint64_t from, std::uint64_t to);
  // Writes out what is pending, the last byte filled with zero bits.
  void finish();

 private:
  ScratchBytes* out_;
  std::uint32_t pending_ = 0;  // the low `count_` bits, oldest first; count_ below 8
  int count_ = 0;
};

}  // namespace tessconv::pdfw
