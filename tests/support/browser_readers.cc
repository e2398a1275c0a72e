/*
 * Draws PDFs with browser PDF readers by running Node.js on render.mjs, once for all the PDFs.
 * Each PDF's page images go under a numbered prefix in the output folder. Each standard error line
 * is given to the PDF it names, and lines naming none go to every PDF. A drawing counts as ok only
 * when standard output names the PDF, the exit status is 0 or 1 and at least one page image
 * exists.
 */
#include "support/browser_readers.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "support/test_support.h"

namespace tessconv::test {

const char* const kBrowserReaders[2] = {"pdfjs", "pdfium"};

namespace {

// The folder of render.mjs, its package.json and the packages npm installed beside them.
const char* const kRenderDir = TESSCONV_RENDER_DIR;

// An empty PATH entry stands for the current folder: with PATH "/a::/b", "./node" is tried second.
std::string find_node() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/node";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string package_of(const std::string& reader) {
  // An unknown reader gives "", which browser_reader_available reports as unavailable.
  return reader == "pdfjs" ? "pdfjs-dist" : reader == "pdfium" ? "@hyzyla/pdfium" : "";
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool browser_reader_available(const std::string& reader) {
  const std::string package = package_of(reader);
  return !package.empty() && !find_node().empty() &&
         file_exists(std::string(kRenderDir) + "/node_modules/" + package + "/package.json");
}

std::vector<BrowserDrawing> draw_with_browser_reader(const std::string& reader,
                                                     const std::vector<std::string>& pdfs,
                                                     const std::string& out_folder,
                                                     const std::vector<std::string>& options) {
  std::vector<BrowserDrawing> drawings(pdfs.size());
  const std::string node = find_node();
  // Without node every drawing carries this message and stays not ok.
  if (node.empty()) {
    for (auto& d : drawings) d.messages = "node is not on PATH\n";
    return drawings;
  }
  std::vector<std::string> args = {std::string(kRenderDir) + "/render.mjs", reader};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string> prefixes;
  for (std::size_t i = 0; i < pdfs.size(); ++i) {
    // Prefixes are numbered from 1, so two PDFs with the same name do not collide: the second
    // PDF's pages are out_folder/2-1.ppm, out_folder/2-2.ppm, and so on.
    prefixes.push_back(out_folder + "/" + std::to_string(i + 1));
    args.push_back(pdfs[i]);
    args.push_back(prefixes.back());
  }
  const RunResult r = run_program(node, args);
  // Lines that name no file (Node.js's own) are said of every file.
  std::string unattributed;
  std::istringstream err(r.err);
  std::vector<std::string> err_lines;
  for (std::string line; std::getline(err, line);) err_lines.push_back(line);
  for (const std::string& line : err_lines) {
    bool named = false;
    // A line is the PDF's own only when it begins with that PDF's path followed by ": ".
    for (const std::string& pdf : pdfs) named = named || starts_with(line, pdf + ": ");
    if (!named) unattributed += line + "\n";
  }
  for (std::size_t i = 0; i < pdfs.size(); ++i) {
    BrowserDrawing& d = drawings[i];
    const std::string prefix = pdfs[i] + ": ";
    for (const std::string& line : err_lines) {
      if (starts_with(line, prefix)) d.messages += line.substr(prefix.size()) + "\n";
    }
    d.messages += unattributed;
    const std::size_t at = r.out.find("\n" + prefix);
    // The PDF counts as drawn when some standard output line, the first or one after a newline,
    // begins with its prefix.
    const bool drawn = starts_with(r.out, prefix) || at != std::string::npos;
    // Pages are collected from 1 up to the first missing number, so a gap ends the list.
    for (int n = 1;; ++n) {
      const std::string page = prefixes[i] + "-" + std::to_string(n) + ".ppm";
      if (!file_exists(page)) break;
      d.pages.push_back(page);
    }
    d.ok = drawn && r.exit_status >= 0 && r.exit_status <= 1 && !d.pages.empty();
  }
  return drawings;
}

}  // namespace tessconv::test
