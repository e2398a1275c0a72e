// Reading back written PDFs with qpdf: the checks `qpdf --check` makes, and the pieces of a page
// the writer's tests look at (media box, content operators).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/image.h"

namespace tessconv::test {

struct PdfCheckResult {
  bool opened = false;                // qpdf could read the file (with the password given)
  std::string error;                  // why it could not, or what failed during the check
  std::vector<std::string> warnings;  // every warning qpdf gave
};

// Opens `path` with `password` and checks it as `qpdf --check` does: every object read, every
// stream decoded (filters and decryption), every page's content parsed. No recovery from
// damage is attempted, so a broken cross-reference table is an error, not a warning.
PdfCheckResult check_pdf(const std::string& path, const std::string& password = "");

// The numbers of a PDF array (integers and reals).
std::vector<double> numbers_of(QPDFObjectHandle array);

// The page's own /MediaBox as numbers.
std::vector<double> media_box(QPDFPageObjectHelper page);

struct ContentOperation {
  std::string op;                            // "cm", "Do", ...
  std::vector<QPDFObjectHandle> operands;
};

// The operators of a page's content, in order, with their operands.
std::vector<ContentOperation> page_operations(QPDFPageObjectHelper page);

// A synthetic 8-bit DeviceGray image, handed over uncompressed, with a sample pattern that
// differs from pixel to pixel; natural size and orientation as given.
tessconv::pdfw::PdfImage test_gray_image(std::uint32_t width, std::uint32_t height,
                                         double natural_width, double natural_height,
                                         int orientation = 1);

}  // namespace tessconv::test
