// Page size and image placement: A4 pages with the image fitted and centred, or pages of the
// image's own size.
#pragma once

#include <string>

#include "pdfwriter/pdf_document.h"

namespace tessconv {

struct PageLayoutSettings {
  std::string margin_top = "0.0";  // millimetres
  std::string margin_left = "0.0";
  std::string margin_bottom = "0.0";
  std::string margin_right = "0.0";
};

extern PageLayoutSettings page_layout_settings;

// Begins the page the image goes on and returns where it goes.
pdfw::ImagePlacement begin_image_page(pdfw::Document& document);

}  // namespace tessconv
