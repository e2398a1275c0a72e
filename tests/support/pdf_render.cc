/*
 * Draws a PDF's page with an external reader (pdftoppm, Ghostscript, mutool, or pdf.js and PDFium
 * through the browser helpers) into a PNM file in a temporary directory. It reads the file back
 * and samples it to the requested pixel size. Command-line tools run through the shell with all
 * their output captured in a log. Known noise lines are dropped from the log, and the rest is
 * returned as messages. pdftoppm draws at eight times the size, and each output pixel takes the
 * centre of its 8 × 8 block.
 */
#include "support/pdf_render.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/browser_readers.h"
#include "support/test_support.h"

namespace tessconv::test {

namespace {

int run_shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // The command's exit status, or -1 when the shell did not exit normally, e.g. when killed by a
  // signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Accepts only binary 8-bit PNM: P6 gives three channels and P5 one, and any maxval other than 255
// is rejected.
bool read_pnm(const std::string& path, std::uint32_t* w, std::uint32_t* h, int* channels,
              std::vector<std::uint8_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  // Ghostscript names itself in a comment line after the magic number.
  while ((in >> std::ws).peek() == '#') in.ignore(1 << 16, '\n');
  int maxval = 0;
  in >> *w >> *h >> maxval;
  // Consumes the single whitespace byte between maxval and the binary samples.
  in.get();
  if (!in || maxval != 255 || (magic != "P6" && magic != "P5")) return false;
  *channels = magic == "P6" ? 3 : 1;
  pixels->resize(std::size_t{*w} * *h * static_cast<std::size_t>(*channels));
  in.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()));
  return static_cast<bool>(in);
}

// Keeps each non-empty line that is not an exact match for a known line, each followed by a
// newline.
std::string drop_known_lines(const std::string& text) {
  // MuPDF builds without a colour management engine say so on every run.
  static const char* const kKnown[] = {"warning: ICC support is not available"};
  std::istringstream lines(text);
  std::string line;
  std::string kept;
  while (std::getline(lines, line)) {
    bool known = false;
    for (const char* k : kKnown) known = known || line == k;
    if (!known && !line.empty()) kept += line + "\n";
  }
  return kept;
}

// `text` as one word of a shell command.
std::string quoted(const std::string& text) {
  std::string q = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it; e.g. it's becomes
  // 'it'\''s'.
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool is_browser_reader(const std::string& tool) { return tool == "pdfjs" || tool == "pdfium"; }

}  // namespace

bool renderer_available(const std::string& tool) {
  // Browser readers are checked by their helper; other tools by whether the shell finds the
  // command.
  if (is_browser_reader(tool)) return browser_reader_available(tool);
  return run_shell("command -v " + tool + " >/dev/null 2>&1") == 0;
}

bool render_page(const std::string& tool, const std::string& pdf, std::uint32_t width,
                 std::uint32_t height, Rgb8* out, std::string* messages, std::string* error,
                 const std::string& password) {
  TempDir dir;
  const std::string image = dir.file("page.pnm");
  const std::string log = dir.file("messages.txt");
  // pdf.js and PDFium draw an image placed at its own size pixel for pixel.
  const int scale = tool == "pdftoppm" ? 8 : 1;
  int status = 0;
  if (is_browser_reader(tool)) {
    std::vector<std::string> options = {"--size=" + std::to_string(width) + "x" + std::to_string(height)};
    if (!password.empty()) options.push_back("--password=" + password);
    const BrowserDrawing drawing = draw_with_browser_reader(tool, {pdf}, dir.path(), options)[0];
    *messages = drawing.messages;
    status = drawing.ok ? 0 : 1;
    // The drawn page is moved to the same path the other tools write, so one read_pnm serves all
    // of them.
    if (drawing.ok) std::rename(drawing.pages[0].c_str(), image.c_str());
  } else {
    std::string command;
    if (tool == "pdftoppm") {
      // 576 dpi is 8 × 72, matching scale 8. -singlefile writes page.ppm with no page number,
      // which is renamed below.
      command = "pdftoppm -r 576 -singlefile" + (password.empty() ? "" : " -upw " + quoted(password)) +
                " " + quoted(pdf) + " " + quoted(dir.file("page"));
    } else if (tool == "gs") {
      // At 72 dpi one pixel is one point, so the requested width and height must be the page size
      // in points for the size check below to pass.
      command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72" +
                (password.empty() ? "" : " -sPDFPassword=" + quoted(password)) +
                " -sOutputFile=" + quoted(image) + " " + quoted(pdf);
    } else {
      command = "mutool draw -q -r 72 -c rgb" + (password.empty() ? "" : " -p " + quoted(password)) +
                " -o " + quoted(image) + " " + quoted(pdf);
    }
    // Both stdout and stderr go to the log, which becomes the messages.
    status = run_shell(command + " >" + quoted(log) + " 2>&1");
    *messages = drop_known_lines(read_file(log));
    if (tool == "pdftoppm") std::rename(dir.file("page.ppm").c_str(), image.c_str());
  }
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;
  if (status != 0 || !read_pnm(image, &w, &h, &channels, &pixels)) {
    *error = tool + " failed: " + *messages;
    return false;
  }
  // The drawing must be exactly the requested size times the scale; e.g. a width of 100 from
  // pdftoppm must come out 800 wide.
  if (w != width * static_cast<std::uint32_t>(scale) || h != height * static_cast<std::uint32_t>(scale)) {
    *error = tool + " drew " + std::to_string(w) + " x " + std::to_string(h);
    return false;
  }
  out->width = width;
  out->height = height;
  out->alpha.clear();
  out->rgb.resize(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Picks the centre pixel of each block: with scale 8, output (x, y) reads (8x + 4, 8y + 4);
      // with scale 1, the pixel itself.
      const std::size_t from = (std::size_t{y} * static_cast<std::size_t>(scale) + static_cast<std::size_t>(scale / 2)) * w +
                               std::size_t{x} * static_cast<std::size_t>(scale) + static_cast<std::size_t>(scale / 2);
      for (int k = 0; k < 3; ++k) {
        out->rgb[(std::size_t{y} * width + x) * 3 + static_cast<std::size_t>(k)] =
            pixels[from * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels == 3 ? k : 0)];
      }
    }
  }
  return true;
}

}  // namespace tessconv::test
