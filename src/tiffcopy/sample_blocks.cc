#include "tiffcopy/sample_blocks.h"

#include <cstring>

namespace tessconv {

// The pointers are moved on between rows only, never past the last row, so they always stay
// inside the buffers the caller checked.

void copy_block(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                std::size_t row_bytes, std::ptrdiff_t target_skew, std::ptrdiff_t origin_skew) {
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r > 0) {
      target += static_cast<std::ptrdiff_t>(row_bytes) + target_skew;
      origin += static_cast<std::ptrdiff_t>(row_bytes) + origin_skew;
    }
    std::memcpy(target, origin, row_bytes);
  }
}

namespace {

// Copies `samples` samples a row, one every `target_step` bytes in the target and one every
// `origin_step` bytes in the origin: the side that holds the plane steps by one sample, the
// interleaved side by one pixel.
void copy_samples(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                  std::uint32_t samples, std::ptrdiff_t target_skew, std::ptrdiff_t origin_skew,
                  std::ptrdiff_t target_step, std::ptrdiff_t origin_step,
                  std::size_t sample_bytes) {
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r > 0) {
      target += target_step * samples + target_skew;
      origin += origin_step * samples + origin_skew;
    }
    for (std::uint32_t k = 0; k < samples; ++k) {
      std::memcpy(target + k * target_step, origin + k * origin_step, sample_bytes);
    }
  }
}

}  // namespace

void take_sample_plane(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                       std::uint32_t samples, std::ptrdiff_t target_skew,
                       std::ptrdiff_t origin_skew, std::uint16_t spp, std::size_t sample_bytes) {
  copy_samples(target, origin, rows, samples, target_skew, origin_skew,
               static_cast<std::ptrdiff_t>(sample_bytes),
               static_cast<std::ptrdiff_t>(sample_bytes * spp), sample_bytes);
}

void put_sample_plane(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                      std::uint32_t samples, std::ptrdiff_t target_skew,
                      std::ptrdiff_t origin_skew, std::uint16_t spp, std::size_t sample_bytes) {
  copy_samples(target, origin, rows, samples, target_skew, origin_skew,
               static_cast<std::ptrdiff_t>(sample_bytes * spp),
               static_cast<std::ptrdiff_t>(sample_bytes), sample_bytes);
}

}  // namespace tessconv
