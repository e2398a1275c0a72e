// Block copies between a tile or strip buffer and the page buffer.
//
// Each copies `rows` rows; after a row, the target moves on by the bytes it received plus
// `target_skew` and the origin by the bytes it gave plus `origin_skew`. The caller makes sure
// that every row lies inside both buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessconv {

// `row_bytes` bytes per row.
void copy_block(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                std::size_t row_bytes, std::ptrdiff_t target_skew, std::ptrdiff_t origin_skew);

// Collects one sample plane out of interleaved samples: per row, `samples` samples of
// `sample_bytes` bytes, skipping the (spp - 1) other samples of each pixel in the origin.
void take_sample_plane(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                       std::uint32_t samples, std::ptrdiff_t target_skew,
                       std::ptrdiff_t origin_skew, std::uint16_t spp, std::size_t sample_bytes);

// Spreads one sample plane into interleaved samples: the skip is made in the target.
void put_sample_plane(std::uint8_t* target, const std::uint8_t* origin, std::uint32_t rows,
                      std::uint32_t samples, std::ptrdiff_t target_skew,
                      std::ptrdiff_t origin_skew, std::uint16_t spp, std::size_t sample_bytes);

}  // namespace tessconv
