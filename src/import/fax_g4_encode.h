// Coding a bilevel raster as one CCITT Group 4 stream with libtiff's own fax codec (written into
// an in-memory TIFF, from which the strip's bytes are taken).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/sample_raster.h"

namespace tessconv::pdfw {

// Codes `raster` (1 channel, 1 bit) with 1 bits as black runs. False when libtiff fails.
bool encode_g4(const SampleRaster& raster, ScratchBytes* out);

}  // namespace tessconv::pdfw
