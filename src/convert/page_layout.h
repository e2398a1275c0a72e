// Page size and image placement: A4 pages with the image fitted and centred inside the margins,
// or pages of the image's own size.
#pragma once

#include <string>

#include "convert/config.h"
#include "pdf/document.h"

namespace tessconv {

// Margins of an A4 page, in millimetres.
struct PageMargins {
  double top = 0.0;
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
};

// How every page of a document is sized and where its image goes.
class PageLayout {
 public:
  explicit PageLayout(PageSize size, PageMargins margins = {}) : size_(size), margins_(margins) {}

  // Begins the page for the next image. Image-sized pages also begin as A4; placing the image
  // at its natural size resizes them.
  void begin_page(pdfw::Document& document) const;
  // Where the image goes on the page begun: fitted and centred into the box inside the margins
  // (its size to a tenth of a point), or at its natural size on the page it resizes.
  pdfw::ImagePlacement placement() const;

 private:
  PageSize size_;
  PageMargins margins_;
};

}  // namespace tessconv
