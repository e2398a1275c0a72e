// Rendering a one-page PDF with poppler (pdftoppm), MuPDF (mutool draw), Ghostscript (gs), and
// the browsers' readers pdf.js and PDFium (support/browser_readers.h), one device pixel for each
// point of the page, and reading the pixels back: what readers show, for comparison with the
// TIFF page a test wrote.
#pragma once

#include <string>

#include "support/pdf_image_check.h"

namespace tessconv::test {

// "pdftoppm", "mutool", "gs", "pdfjs" or "pdfium".
bool renderer_available(const std::string& tool);

// Renders page 1 of `pdf` (expected to be width x height points) into `out` (RGB). `messages`
// receives what the renderer printed, with the lines this machine's builds always print left
// out. poppler smooths images drawn near their own size, so its page is drawn 8 times larger
// and each pixel taken from the middle of its 8 x 8 block (there poppler replicates pixels).
// An encrypted document is opened with `password`.
bool render_page(const std::string& tool, const std::string& pdf, std::uint32_t width,
                 std::uint32_t height, Rgb8* out, std::string* messages, std::string* error,
                 const std::string& password = "");

}  // namespace tessconv::test
