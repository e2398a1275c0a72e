// The PDF readers of the two browsers most people open PDF files in: pdf.js (Firefox's) and
// PDFium (Chrome's), from npm, run under Node.js by tests/render/render.mjs.
#pragma once

#include <string>
#include <vector>

namespace tessconv::test {

// "pdfjs" and "pdfium".
extern const char* const kBrowserReaders[2];

// True when Node.js is on PATH and the reader's package is installed in tests/render
// (scripts/install-deps.sh installs it).
bool browser_reader_available(const std::string& reader);

struct BrowserDrawing {
  bool ok = false;                 // every page drawn
  std::string messages;            // what the reader said (pdf.js's warnings), or why it failed
  std::vector<std::string> pages;  // one binary PPM file a page, page 1 first
};

// Draws every page of each of `pdfs` with `reader`, all in one Node.js process (starting it
// costs more than drawing a small page), into PPM files in `out_folder`. `options` are
// render.mjs's: "--size=WxH", "--scale=S", "--password=PW". One drawing for each of `pdfs`.
std::vector<BrowserDrawing> draw_with_browser_reader(const std::string& reader,
                                                     const std::vector<std::string>& pdfs,
                                                     const std::string& out_folder,
                                                     const std::vector<std::string>& options = {});

}  // namespace tessconv::test
