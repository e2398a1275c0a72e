// Page size and image placement: A4 pages with the image fitted and centred, or pages of the
// image's own size.
#pragma once

#include <string>

struct PDF;

namespace tessconv {

struct PageLayoutSettings {
  std::string margin_top = "0.0";  // millimetres
  std::string margin_left = "0.0";
  std::string margin_bottom = "0.0";
  std::string margin_right = "0.0";
};

extern PageLayoutSettings page_layout_settings;
// The option list that set_page_options prepares and place_image passes on (255 characters).
extern std::string fit_options;

int set_page_options(PDF* p);
void place_image(PDF* p, int image);

}  // namespace tessconv
