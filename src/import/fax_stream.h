// CCITT fax data as a PDF image's stream: the /CCITTFaxDecode parameters that make a reader
// decode it to the samples libtiff decodes from it.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/image.h"

namespace tessconv::pdfw {

// K as /CCITTFaxDecode reads it.
inline constexpr long long kFaxGroup4 = -1;

// Makes `image` (1 bit, width x height set, its /Decode as for libtiff's samples) carry `coded`:
// fax data whose black runs decode to 1 bits, as in libtiff. `k` is kFaxGroup4, 0 for Group 3
// 1-D, or any positive value for Group 3 2-D.
void set_fax_data(PdfImage* image, ScratchBytes coded, long long k);

}  // namespace tessconv::pdfw
