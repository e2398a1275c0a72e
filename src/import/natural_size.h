// The size in points at which a TIFF page is drawn when nothing scales it: its pixels at the
// resolution the file records.
#pragma once

#include <cstdint>

namespace tessconv::pdfw {

struct NaturalSize {
  double width = 0;  // points, of the stored raster (before orientation)
  double height = 0;
};

// The resolution as a TIFF records it. `unit` is ResolutionUnit: 1 none, 2 inch, 3 centimetre.
struct RecordedResolution {
  bool present = false;
  double x = 0;
  double y = 0;
  std::uint16_t unit = 2;
};

// pixels * 72 / dpi on each axis. Per-centimetre values count x 2.54. A resolution without a
// unit is read as dots per inch (the files that carry one are mostly written with inch values
// and a forgotten unit; a pure aspect ratio such as 1:1 or 2:1 falls to the 72-dpi rule below).
// No resolution, or one that is not above 1 or is above 10000 dpi on either axis: 72 dpi on
// both axes, one point per pixel.
NaturalSize natural_size(std::uint32_t width, std::uint32_t height, const RecordedResolution& res);

}  // namespace tessconv::pdfw
