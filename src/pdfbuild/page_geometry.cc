#include "pdfbuild/page_geometry.h"

#include <cstdio>
#include <cstdlib>

#include "cli/settings.h"
#include "pdfwriter/pdf_document.h"

namespace tessconv {

PageLayoutSettings page_layout_settings;

namespace {

constexpr int kA4Pages = 5;
constexpr double kA4Width = 595.0;
constexpr double kA4Height = 842.0;
// The box's size to a tenth of a point, held in single precision.
double box_extent(float points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(points));
  return std::strtod(text, nullptr);
}

// A margin text in millimetres as points, held in single precision.
float margin_points(const std::string& millimetres) {
  return static_cast<float>(std::strtod(millimetres.c_str(), nullptr) * 72.0 / 25.4);
}

}  // namespace

pdfw::ImagePlacement begin_image_page(pdfw::Document& document) {
  // Image-sized pages also begin as A4; placing the image at its natural size resizes them.
  document.begin_page(kA4Width, kA4Height);
  if (conv_settings.page_size != kA4Pages) return pdfw::ImagePlacement::at_natural_size();
  const float top = margin_points(page_layout_settings.margin_top);
  const float left = margin_points(page_layout_settings.margin_left);
  const float bottom = margin_points(page_layout_settings.margin_bottom);
  const float right = margin_points(page_layout_settings.margin_right);
  const float box_width = static_cast<float>(kA4Width) - (left + right);
  const float box_height = static_cast<float>(kA4Height) - (top + bottom);
  return pdfw::ImagePlacement::in_box(left, bottom, box_extent(box_width), box_extent(box_height));
}

}  // namespace tessconv
