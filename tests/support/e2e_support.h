// Helpers of the end-to-end suite: reading the PDFs the converter wrote back with qpdf, checking
// them as `qpdf --check` does, and making TIFF fixtures whose pages can be told apart.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tessconv::test {

struct PageSize {
  double width = 0;
  double height = 0;
  bool operator==(const PageSize&) const = default;
};
void PrintTo(const PageSize& size, std::ostream* os);

// What the end-to-end tests look at in a PDF file.
struct PdfFacts {
  bool opened = false;
  std::string error;    // qpdf's message when the file could not be opened
  std::string version;  // header version, "1.3" or "1.4"
  std::vector<PageSize> pages;  // MediaBox width and height of every page, in order
  std::map<std::string, std::string> info;  // document information, keys without "/"
  bool encrypted = false;
  int encryption_revision = 0;
  std::string open_action;  // the catalog's /OpenAction, unparsed
  // /Filter of the first image XObject of each page ("" when none).
  std::vector<std::string> image_filters;
};

PdfFacts read_pdf(const std::string& path, const std::string& password = "");

// Page sizes rounded to 0.1 point, for comparing with expected sizes.
std::vector<PageSize> rounded(const std::vector<PageSize>& pages);

struct CheckResult {
  int exit_code = -1;  // 0: no errors or warnings; 2: errors; 3: warnings
  std::string output;
};
// Runs qpdf's own check of a PDF file (the equivalent of `qpdf --check`), output captured.
CheckResult qpdf_check(const std::string& path, const std::string& password = "");

// Writes a TIFF of uncompressed grey pages with the given pixel sizes and no resolution tags, so
// that each page's natural size in points equals its pixel size.
bool write_sized_tiff(const std::string& path, const std::vector<std::pair<int, int>>& sizes);

// Rewrites the Compression tag of page `index` (0-based) of a classic TIFF to a scheme no
// decoder knows, so that the page is still counted but can no longer be loaded.
bool break_tiff_page(const std::string& path, int index);

// Replaces every "YYYY/MM/DD hh:mm:ss" time stamp in a run log with "<stamp>".
std::string mask_stamps(const std::string& log);

}  // namespace tessconv::test
