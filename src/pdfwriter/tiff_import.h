// Turns one page of a TIFF file into a PdfImage: lossless, passing the file's own compressed data
// through where a PDF filter can carry it, decoding and re-compressing otherwise.
#pragma once

#include <string>

#include "pdfwriter/pdf_image.h"

namespace tessconv::pdfw {

struct ImportOptions {
  bool allow_smask = true;  // alpha becomes an /SMask (PDF 1.4); false drops it (PDF 1.3)
};

// Loads page `page` (1-based) of the TIFF at `path`. False, with `error` set, when the page
// cannot be loaded: not a TIFF, no such page, a page libtiff cannot decode, or one too large.
bool load_tiff_page(const std::string& path, int page, const ImportOptions& options,
                    PdfImage* image, std::string* error);

}  // namespace tessconv::pdfw
