/*
 * Moves blocks of sample bytes between buffers row by row. copy_block copies whole rows.
 * take_sample_plane gathers one sample of every pixel from interleaved rows into a packed plane
 * row. put_sample_plane scatters a packed plane row back into interleaved pixels. Each step to the
 * next row is that row's own byte width plus a skew, so a skew of 0 means the rows lie end to end.
 */
#include "tiffpages/sample_blocks.h"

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

void take_sample_plane(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                       std::uint32_t samples, std::ptrdiff_t target_skew,
                       std::ptrdiff_t origin_skew, std::uint16_t spp, std::size_t sample_bytes) {
  // pixel is one interleaved pixel's byte width and plane_row is one plane row's byte width. With
  // spp 3, 1-byte samples and 23 samples a row, origin moves 3 * 23 = 69 bytes plus origin_skew
  // per row, while target moves 23 plus target_skew.
  const auto pixel = static_cast<std::ptrdiff_t>(sample_bytes * spp);
  const auto plane_row = static_cast<std::ptrdiff_t>(sample_bytes * samples);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r > 0) {
      target += plane_row + target_skew;
      origin += pixel * samples + origin_skew;
    }
    for (std::uint32_t k = 0; k < samples; ++k) {
      std::memcpy(target + k * sample_bytes, origin + k * pixel, sample_bytes);
    }
  }
}

void put_sample_plane(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                      std::uint32_t samples, std::ptrdiff_t target_skew,
                      std::ptrdiff_t origin_skew, std::uint16_t spp, std::size_t sample_bytes) {
  // This mirrors take_sample_plane: here target strides by whole pixels and origin by packed plane
  // rows.
  const auto pixel = static_cast<std::ptrdiff_t>(sample_bytes * spp);
  const auto plane_row = static_cast<std::ptrdiff_t>(sample_bytes * samples);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r > 0) {
      target += pixel * samples + target_skew;
      origin += plane_row + origin_skew;
    }
    for (std::uint32_t k = 0; k < samples; ++k) {
      std::memcpy(target + k * pixel, origin + k * sample_bytes, sample_bytes);
    }
  }
}

}  // namespace tessconv
