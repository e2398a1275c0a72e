/*
 * Turns pixel counts into points from the recorded resolution, or 72 dpi when either axis is
 * unusable.
 */
#include "import/natural_size.h"

#include <cmath>

namespace tessconv::pdfw {

NaturalSize natural_size(std::uint32_t width, std::uint32_t height, const RecordedResolution& res) {
  double xdpi = 72;
  double ydpi = 72;
  if (res.present) {
    const double factor = res.unit == 3 ? 2.54 : 1.0;
    const double x = res.x * factor;
    const double y = res.y * factor;
    const auto usable = [](double dpi) { return std::isfinite(dpi) && dpi > 1 && dpi <= 10000; };
    // Either axis failing keeps 72 dpi on both, never a mix.
    if (usable(x) && usable(y)) {
      xdpi = x;
      ydpi = y;
    }
  }
  return {width * 72.0 / xdpi, height * 72.0 / ydpi};
}

}  // namespace tessconv::pdfw
