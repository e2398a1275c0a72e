/*
 * Makes deterministic scan-like sample bytes for a TiffPageSpec: a fixed geometric rule picks ink
 * bytes, a linear congruential generator varies deeper ink values, the value is inverted for
 * photometrics where zero is black, and each row's padding bits are cleared.
 */
#include "support/scan_page_fixture.h"

#include <tiffio.h>

namespace tessconv::test {

std::vector<std::uint8_t> scan_like_samples(const TiffPageSpec& s) {
  const std::size_t rb = row_bytes(s);
  std::vector<std::uint8_t> out(rb * s.height, 0);
  std::uint32_t state = 12345;
  for (std::uint32_t y = 0; y < s.height; ++y) {
    for (std::size_t x = 0; x < rb; ++x) {
      state = state * 1103515245u + 12345u;
      // The test works on byte indexes, not pixels: diagonal bands where (x / 7 + y / 5) is a
      // multiple of 9, plus two-row dashes 20 bytes long every 23 rows.
      const bool ink = ((x / 7 + y / 5) % 9 == 0) || (y % 23 < 2 && x % 31 < 20);
      std::uint8_t v = 0;
      if (ink) v = s.bits == 1 ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(state >> 24);
      if (s.photometric == PHOTOMETRIC_MINISBLACK || s.photometric == PHOTOMETRIC_RGB ||
          s.photometric == PHOTOMETRIC_YCBCR) {
        v = static_cast<std::uint8_t>(~v);
      }
      out[y * rb + x] = v;
    }
  }
  // Bits used in the last byte of a row: width 10, spp 1, bits 1 gives 2, so the mask is 0xC0.
  const std::size_t used = std::size_t{s.width} * s.spp * s.bits % 8;
  if (used != 0) {
    for (std::uint32_t y = 0; y < s.height; ++y) {
      out[(y + 1) * rb - 1] &= static_cast<std::uint8_t>(0xFF << (8 - used));
    }
  }
  return out;
}

}  // namespace tessconv::test
