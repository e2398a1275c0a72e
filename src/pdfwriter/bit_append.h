// Appending a span of one bit string to another, most significant bit first: how strips of
// coded data whose codes do not end on byte boundaries are joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessconv::pdfw {

// Bits not yet written: the low `count` bits of `bits`, the oldest first; count below 8.
struct PendingBits {
  std::uint32_t bits = 0;
  int count = 0;
};

// Appends to `out` the whole bytes that the pending bits followed by bits [from, to) of `data`
// (`size` bytes) make; what is left over, fewer than 8 bits, stays pending.
void append_bits(std::vector<std::uint8_t>* out, PendingBits* pending, const std::uint8_t* data,
                 std::size_t size, std::uint64_t from, std::uint64_t to);

}  // namespace tessconv::pdfw
