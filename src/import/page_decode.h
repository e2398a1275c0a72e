// Decoding a TIFF page with libtiff into samples a PDF image can carry unchanged: the lossless
// path every page can take when its compressed data cannot be passed through.
#pragma once

#include <string>
#include <vector>

#include "codec/sample_raster.h"
#include "import/page_color.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

struct DecodedPage {
  SampleRaster color;
  ColorSpec space;
  std::vector<double> decode;  // empty: the default /Decode of the space
  bool has_alpha = false;
  SampleRaster alpha;          // one channel, when has_alpha
  std::vector<double> matte;   // non-empty when `color` is pre-multiplied by `alpha`
};

// Decodes the page's samples, read as `color` describes them. `keep_alpha` false drops an alpha channel. False, with `error`
// set, when libtiff cannot decode the page or it is larger than kMaxDecodedPageBytes.
bool decode_tiff_samples(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                         bool keep_alpha, DecodedPage* page, std::string* error);

}  // namespace tessconv::pdfw
