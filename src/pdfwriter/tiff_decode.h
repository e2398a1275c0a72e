// Decoding a TIFF page with libtiff into samples a PDF image can carry unchanged: the lossless
// path every page can take when its compressed data cannot be passed through.
#pragma once

#include <string>
#include <vector>

#include "pdfwriter/pdf_image.h"
#include "pdfwriter/sample_raster.h"
#include "pdfwriter/tiff_file.h"
#include "pdfwriter/tiff_page_info.h"

namespace tessconv::pdfw {

struct DecodedPage {
  SampleRaster color;
  ColorSpec space;
  std::vector<double> decode;  // empty: the default /Decode of the space
  bool has_alpha = false;
  SampleRaster alpha;          // one channel, when has_alpha
  std::vector<double> matte;   // non-empty when `color` is pre-multiplied by `alpha`
};

// How a page's samples are read as colour, without reading them: the colour space, palette,
// ICC profile and /Decode the page gets whichever way its data travels. False, with `error`,
// when the page has a colour model or sample type that cannot become a PDF image.
// Pages that libtiff must convert to RGB (YCbCr, old-style JPEG) are described as RGB.
struct PageColor {
  ColorSpec space;
  std::vector<double> decode;
  int tiff_channels = 0;   // colour samples per pixel in the file
  int alpha_sample = -1;   // index of the alpha sample in a pixel, -1: none
  bool premultiplied = false;
  bool via_rgba = false;   // libtiff's RGBA conversion is the decoder
};
bool describe_page_color(TIFF* tif, const TiffPageInfo& info, PageColor* color,
                         std::string* error);

// Decodes the page's samples. `keep_alpha` false drops an alpha channel. False, with `error`
// set, when libtiff cannot decode the page or it is larger than kMaxDecodedPageBytes.
bool decode_tiff_samples(TiffFile& file, const TiffPageInfo& info, bool keep_alpha,
                         DecodedPage* page, std::string* error);

}  // namespace tessconv::pdfw
