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
  // Appends to `out`; what it appends is all there once finish() has been called.
  explicit BitWriter(ScratchBytes* out) : out_(out) {}
  // The low `count` bits of `code` (count at most 32). Codes gather in a register and go to
  // `out` 32 bits at a time: a row of fax codes costs a few stores, not one per byte.
  void put(std::uint32_t code, int count) {
    acc_ = (acc_ << count) | (code & ((std::uint64_t{1} << count) - 1));
    have_ += count;
    if (have_ >= 32) write_word();
  }
  // Bits [from, to) of `data`, wherever they start.
  void copy(const std::uint8_t* data, std::uint64_t from, std::uint64_t to);
  // Writes out what is pending, the last byte filled with zero bits.
  void finish();

 private:
  void write_word();
  void write_whole_bytes();

  ScratchBytes* out_;
  std::uint64_t acc_ = 0;  // the low `have_` bits are pending, oldest first
  int have_ = 0;           // below 32 between calls
};

}  // namespace tessconv::pdfw
