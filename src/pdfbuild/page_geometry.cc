#include "pdfbuild/page_geometry.h"

#include <cstdio>
#include <cstdlib>

#include "cli/settings.h"
#include "pdfwriter/pdflib.h"

namespace tessconv {

PageLayoutSettings page_layout_settings;
std::string fit_options;

namespace {

constexpr int kA4Pages = 5;
constexpr double kA4Width = 595.0;
constexpr double kA4Height = 842.0;
// The option list's limit: 255 characters.
constexpr std::size_t kFitOptionsSize = 256;

// A margin text in millimetres as points, held in single precision.
float margin_points(const std::string& millimetres) {
  return static_cast<float>(std::strtod(millimetres.c_str(), nullptr) * 72.0 / 25.4);
}

}  // namespace

int set_page_options(PDF* p) {
  const float top = margin_points(page_layout_settings.margin_top);
  const float left = margin_points(page_layout_settings.margin_left);
  const float bottom = margin_points(page_layout_settings.margin_bottom);
  const float right = margin_points(page_layout_settings.margin_right);

  // Image-sized pages also begin as A4; placing the image with "adjustpage" resizes them.
  PDF_begin_page(p, kA4Width, kA4Height);
  char options[kFitOptionsSize];
  if (conv_settings.page_size == kA4Pages) {
    const float box_width = static_cast<float>(kA4Width) - (left + right);
    const float box_height = static_cast<float>(kA4Height) - (top + bottom);
    std::snprintf(options, sizeof options, "boxsize {%.1f %.1f} position {%d %d} %s",
                  static_cast<double>(box_width), static_cast<double>(box_height), 50, 50,
                  "fitmethod meet");
  } else {
    std::snprintf(options, sizeof options, "%s", "adjustpage");
  }
  fit_options = options;
  return 0;
}

void place_image(PDF* p, int image) {
  if (conv_settings.page_size == kA4Pages) {
    const double x = margin_points(page_layout_settings.margin_left);
    const double y = margin_points(page_layout_settings.margin_bottom);
    PDF_fit_image(p, image, x, y, fit_options.c_str());
  } else {
    PDF_fit_image(p, image, 0.0, 0.0, fit_options.c_str());
  }
}

}  // namespace tessconv
