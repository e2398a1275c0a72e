// Scan-like sample content for TIFF import tests: white paper with blocks of dark marks and
// lines, so that fax and predictor codecs see the kind of data they are made for.
#pragma once

#include <cstdint>
#include <vector>

#include "support/tiff_fixture.h"

namespace tessconv::test {

// Samples for `page` (contiguous scanlines as write_tiff takes them). Paper is white for
// min-is-black, RGB and YCbCr pages (samples 255) and for min-is-white ones (samples 0);
// bilevel marks are solid, deeper ones vary.
std::vector<std::uint8_t> scan_like_samples(const TiffPageSpec& page);

}  // namespace tessconv::test
