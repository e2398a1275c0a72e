/*
 * Sizes each page and places its image. A4 pages get the image fitted, aspect kept, into the box
 * the margins leave; other pages begin as A4 and are resized to the image. place_image takes its
 * option list from fit_options and, for A4, anchors it at the margin corner.
 */
#include "pdfbuild/page_geometry.h"

#include <cstdio>

#include "pdfwriter/pdflib.h"

namespace tessconv {
namespace {

constexpr double kA4Width = 595.0;
constexpr double kA4Height = 842.0;
// The option list's limit: 255 characters.
constexpr std::size_t kFitOptionsSize = 256;

// A margin in millimetres as points, held in single precision.
float margin_points(double millimetres) { return static_cast<float>(millimetres * 72.0 / 25.4); }

}  // namespace

void PageLayout::begin_page(PDF* p) const { PDF_begin_page(p, kA4Width, kA4Height); }

std::string PageLayout::fit_options() const {
  char options[kFitOptionsSize];
  if (size_ == PageSize::a4) {
    const float top = margin_points(margins_.top);
    const float left = margin_points(margins_.left);
    const float bottom = margin_points(margins_.bottom);
    const float right = margin_points(margins_.right);
    // Example: 10 mm margins are about 28.35 points each, so the box is about 538.3 by 785.3
    // points.
    const float box_width = static_cast<float>(kA4Width) - (left + right);
    const float box_height = static_cast<float>(kA4Height) - (top + bottom);
    std::snprintf(options, sizeof options, "boxsize {%.1f %.1f} position {%d %d} %s",
                  static_cast<double>(box_width), static_cast<double>(box_height), 50, 50,
                  "fitmethod meet");
  } else {
    std::snprintf(options, sizeof options, "%s", "adjustpage");
  }
  return options;
}

void PageLayout::place_image(PDF* p, int image) const {
  const std::string options = fit_options();
  if (size_ == PageSize::a4) {
    // The box's lower-left corner sits at the left and bottom margins, in the same
    // single-precision values the box size used.
    const double x = margin_points(margins_.left);
    const double y = margin_points(margins_.bottom);
    PDF_fit_image(p, image, x, y, options.c_str());
  } else {
    PDF_fit_image(p, image, 0.0, 0.0, options.c_str());
  }
}

}  // namespace tessconv
