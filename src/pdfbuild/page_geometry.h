// Page size and image placement: A4 pages with the image fitted and centred inside the margins,
// or pages of the image's own size.
#pragma once

#include <string>

#include "sources/config.h"

struct PDF;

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
  // with "adjustpage" resizes them.
  void begin_page(PDF* p) const;
  // Places `image` on the page begun: fitted into the box inside the margins, or filling the
  // page it resizes.
  void place_image(PDF* p, int image) const;

  // The option list place_image hands to the writer (at most 255 characters): "boxsize {w h}
  // position {50 50} fitmethod meet" for A4 pages, "adjustpage" for image-sized ones.
  std::string fit_options() const;

 private:
  PageSize size_;
  PageMargins margins_;
};

}  // namespace tessconv
