// CCITT fax data as a PDF image's stream: the /CCITTFaxDecode parameters that make a reader
// decode it to the samples libtiff decodes from it.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/image.h"

namespace tessconv::pdfw {

// Makes `image` (1 bit, width x height set, its /Decode as for libtiff's samples) carry `coded`:
// Group 4 fax data whose black runs decode to 1 bits, as in libtiff. (Every fax page goes into
// the PDF as Group 4: Group 3 data is coded afresh.)
void set_fax_data(PdfImage* image, ScratchBytes coded);

}  // namespace tessconv::pdfw
