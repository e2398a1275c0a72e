// How a TIFF page's samples are read as colour: the PDF colour space, palette, ICC profile and
// /Decode its image gets, whichever way its data travels (passed through or decoded).
#pragma once

#include <tiffio.h>

#include <string>
#include <vector>

#include "import/page_info.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

struct PageColor {
  ColorSpec space;
  std::vector<double> decode;
  int tiff_channels = 0;   // colour samples per pixel in the file
  int alpha_sample = -1;   // index of the alpha sample in a pixel, -1: none
  bool premultiplied = false;
  bool via_rgba = false;   // libtiff's RGBA conversion is the decoder
};
// Reads the page's colour tags (photometric, inks, colour map, white point, ICC profile, extra
// samples). False, with `error`, when the page has a colour model or sample type that cannot
// become a PDF image. Pages that libtiff converts to RGB (YCbCr, old-style JPEG) are described
// as RGB (or gray), as they come out of that conversion.
bool describe_page_color(TIFF* tif, const TiffPageInfo& info, PageColor* color,
                         std::string* error);

}  // namespace tessconv::pdfw
