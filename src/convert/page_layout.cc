#include "convert/page_layout.h"

#include <cstdio>
#include <cstdlib>

namespace tessconv {
namespace {

constexpr double kA4Width = 595.0;
constexpr double kA4Height = 842.0;
// A box extent in points, to a tenth of a point.
double tenths(float points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(points));
  return std::strtod(text, nullptr);
}

// A margin in millimetres as points, held in single precision.
float margin_points(double millimetres) { return static_cast<float>(millimetres * 72.0 / 25.4); }

}  // namespace

void PageLayout::begin_page(pdfw::Document& document) const {
  document.begin_page(kA4Width, kA4Height);
}

pdfw::ImagePlacement PageLayout::placement() const {
  if (size_ != PageSize::a4) return pdfw::ImagePlacement::at_natural_size();
  const float top = margin_points(margins_.top);
  const float left = margin_points(margins_.left);
  const float bottom = margin_points(margins_.bottom);
  const float right = margin_points(margins_.right);
  const float box_width = static_cast<float>(kA4Width) - (left + right);
  const float box_height = static_cast<float>(kA4Height) - (top + bottom);
  return pdfw::ImagePlacement::in_box(left, bottom, tenths(box_width), tenths(box_height));
}

}  // namespace tessconv
