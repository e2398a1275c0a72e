#include "codec/bit_writer.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tessconv::pdfw {
namespace {

// The bit string a BitWriter should make, one bool a bit.
using Bits = std::vector<bool>;

void append_code(Bits* bits, std::uint32_t code, int count) {
  for (int k = count - 1; k >= 0; --k) bits->push_back(((code >> k) & 1) != 0);
}

Bits bits_of(const ScratchBytes& bytes) {
  Bits bits;
  for (const std::uint8_t b : bytes) append_code(&bits, b, 8);
  return bits;
}

// Codes of every width and copies at every bit offset, mixed at random (a copy often follows
// codes that leave more than a byte pending): the bytes are the bits in order, the last byte
// filled with zeros. High bits of a code beyond its width are left out.
TEST(BitWriter, CodesAndCopiesComeOutInOrder) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> source(300);
  for (auto& b : source) b = static_cast<std::uint8_t>(random());
  const Bits source_bits = bits_of(ScratchBytes(source.begin(), source.end()));
  for (int trial = 0; trial < 200; ++trial) {
    ScratchBytes out = {0xA5};  // what was there before stays
    Bits want = bits_of(out);
    BitWriter w(&out);
    for (int op = 0; op < 40; ++op) {
      if (random() % 3 == 0) {
        const std::uint64_t from = random() % (source_bits.size() - 1);
        const std::uint64_t to = from + random() % std::min<std::uint64_t>(200, source_bits.size() - from);
        w.copy(source.data(), from, to);
        want.insert(want.end(), source_bits.begin() + static_cast<std::ptrdiff_t>(from),
                    source_bits.begin() + static_cast<std::ptrdiff_t>(to));
      } else {
        const int count = static_cast<int>(random() % 33);
        const std::uint32_t code = static_cast<std::uint32_t>(random());
        w.put(code, count);
        append_code(&want, code, count);
      }
    }
    w.finish();
    while (want.size() % 8 != 0) want.push_back(false);
    ASSERT_EQ(bits_of(out), want) << "trial " << trial;
  }
}

}  // namespace
}  // namespace tessconv::pdfw
