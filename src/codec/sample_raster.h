// Decoded samples in the layout of a PDF image's data: rows of width * channels samples of
// `bits` each, packed from the most significant bit, every row starting on a byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/scratch_bytes.h"

namespace tessconv::pdfw {

struct SampleRaster {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 1;
  int bits = 8;  // 1, 2, 4 or 8
  ScratchBytes samples;

  std::size_t row_bytes() const {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) *
                static_cast<std::size_t>(bits) +
            7) /
           8;
  }
};

}  // namespace tessconv::pdfw
