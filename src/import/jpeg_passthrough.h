// Passing a TIFF page's JPEG data (Compression 7) to /DCTDecode without decoding it: the
// JPEGTables merged into the strip's stream, strips joined into one image, the colour transform
// stated (for RGB components also in an Adobe marker, which every reader honours).
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/page_color.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Fills image->data with the page's JPEG stream when the page is one strip (or one tile the
// size of the page) of 8-bit baseline or progressive JPEG whose colour model a reader decodes
// as libtiff does, or strips of baseline JPEG that join into one image at restart markers (see
// jpeg_passthrough.cc for when they do). False, with `image` unchanged, otherwise.
bool pass_jpeg_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                       PdfImage* image);

// What the markers before the first scan of a JPEG stream say. Exposed for tests.
struct JpegHeader {
  int sof = -1;  // the frame marker's low byte (0xC0...), -1 when none
  int precision = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;
  int adobe_transform = -1;  // APP14 "Adobe" transform flag, -1 when there is no such marker
};
bool read_jpeg_header(const std::uint8_t* data, std::size_t size, JpegHeader* header);

}  // namespace tessconv::pdfw
