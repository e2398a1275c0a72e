/*
 * Reads PDF files back through qpdf's library and makes or damages TIFF fixtures for the
 * end-to-end tests. read_pdf gathers its facts from one QPDF object and turns any exception into
 * opened false with qpdf's message. qpdf_check drives a QPDFJob as the command line would,
 * capturing both of its output streams. break_tiff_page walks the classic TIFF directory chain
 * through TiffBytes, which reads and writes integers in the byte order the header names.
 */
#include "support/e2e_support.h"

// qpdf's transitional PointerHolder is not used here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <cstdint>
#include <exception>
#include <regex>
#include <sstream>

#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::test {

void PrintTo(const PageSize& size, std::ostream* os) {
  *os << size.width << " x " << size.height;
}

// An empty password is passed to qpdf as a null pointer, so the file is opened without one. On any
// exception opened becomes false, and the facts gathered before the throw stay in place.
PdfFacts read_pdf(const std::string& path, const std::string& password) {
  PdfFacts facts;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    facts.opened = true;
    facts.version = pdf.getPDFVersion();
    int revision = 0;
    int permissions = 0;
    facts.encrypted = pdf.isEncrypted(revision, permissions);
    facts.encryption_revision = revision;
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
      for (const auto& key : info.getKeys()) {
        QPDFObjectHandle value = info.getKey(key);
        // Only string values are kept, and the key loses its leading "/", so "/Title" is stored as
        // "Title".
        if (value.isString()) facts.info[key.substr(1)] = value.getUTF8Value();
      }
    }
    QPDFObjectHandle action = pdf.getRoot().getKey("/OpenAction");
    if (!action.isNull()) facts.open_action = action.unparse();
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      QPDFObjectHandle box = page.getMediaBox();
      PageSize size;
      // Width and height are the upper-right corner minus the lower-left one, so [0 0 612 792]
      // gives 612 x 792. A MediaBox that is not a four-item array leaves the page at 0 x 0.
      if (box.isArray() && box.getArrayNItems() == 4) {
        size.width = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
        size.height = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
      }
      facts.pages.push_back(size);
      std::string filter;
      const auto images = page.getImages();
      if (!images.empty()) {
        // getImages returns a map keyed by resource name, so the image taken is the first in name
        // order. Of a filter array, only the first filter is recorded.
        QPDFObjectHandle image = images.begin()->second;
        QPDFObjectHandle f = image.getDict().getKey("/Filter");
        if (f.isName()) filter = f.getName().substr(1);
        if (f.isArray() && f.getArrayNItems() > 0) filter = f.getArrayItem(0).getName().substr(1);
      }
      facts.image_filters.push_back(filter);
    }
  } catch (const std::exception& e) {
    facts.opened = false;
    facts.error = e.what();
  }
  return facts;
}

std::vector<PageSize> rounded(const std::vector<PageSize>& pages) {
  std::vector<PageSize> out;
  for (const auto& p : pages) {
    // Rounds to tenths, so a width of 595.2756 becomes 595.3 and sizes computed from pixel counts
    // compare equal to exact expected numbers.
    out.push_back({std::round(p.width * 10) / 10, std::round(p.height * 10) / 10});
  }
  return out;
}

CheckResult qpdf_check(const std::string& path, const std::string& password) {
  CheckResult result;
  std::ostringstream out;
  std::ostringstream err;
  try {
    QPDFJob job;
    auto logger = QPDFLogger::create();
    logger->setOutputStreams(&out, &err);
    job.setLogger(logger);
    std::vector<std::string> args = {"qpdf", "--check"};
    if (!password.empty()) args.push_back("--password=" + password);
    args.push_back(path);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    job.initializeFromArgv(argv.data());
    job.run();
    result.exit_code = job.getExitCode();
  } catch (const std::exception& e) {
    // An exception, such as an unreadable file, is reported as exit code 2, the code for errors,
    // with its message appended to the error text.
    result.exit_code = 2;
    err << e.what();
  }
  // All standard output comes first and the error output after it; the two are not interleaved.
  result.output = out.str() + err.str();
  return result;
}

bool write_sized_tiff(const std::string& path, const std::vector<std::pair<int, int>>& sizes) {
  std::vector<TiffPageSpec> pages;
  for (const auto& [w, h] : sizes) {
    TiffPageSpec page_spec;
    page_spec.width = static_cast<std::uint32_t>(w);
    page_spec.height = static_cast<std::uint32_t>(h);
    pages.push_back(page_spec);
  }
  return write_tiff(path, pages);
}

namespace {

// Holds a reference to the caller's buffer, so put16 changes the very bytes that are later written
// back. With little true, bytes 34 12 read as 0x1234; in "MM" order they read as 0x3412.
struct TiffBytes {
  std::string& bytes;
  bool little;
  std::uint32_t u16(std::size_t at) const {
    const auto b0 = static_cast<std::uint8_t>(bytes[at]);
    const auto b1 = static_cast<std::uint8_t>(bytes[at + 1]);
    return little ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
  }
  std::uint32_t u32(std::size_t at) const {
    return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
  }
  void put16(std::size_t at, std::uint32_t v) {
    const auto lo = static_cast<char>(v & 0xff);
    const auto hi = static_cast<char>((v >> 8) & 0xff);
    bytes[at] = little ? lo : hi;
    bytes[at + 1] = little ? hi : lo;
  }
};

}  // namespace

bool break_tiff_page(const std::string& path, int index) {
  std::string bytes = read_file(path);
  if (bytes.size() < 8 || (bytes.compare(0, 2, "II") != 0 && bytes.compare(0, 2, "MM") != 0)) {
    return false;
  }
  TiffBytes t{bytes, bytes[0] == 'I'};
  // Bytes 4 to 7 of the header hold the first directory's offset, and a next-directory offset of 0
  // ends the chain.
  std::size_t ifd = t.u32(4);
  for (int page = 0; ifd != 0 && ifd + 2 <= bytes.size(); ++page) {
    const std::uint32_t count = t.u16(ifd);
    // A directory is a 2-byte count, then 12-byte entries, then a 4-byte link. A directory that
    // runs past the end of the file stops the walk with false.
    if (ifd + 2 + count * 12 + 4 > bytes.size()) return false;
    if (page == index) {
      for (std::uint32_t e = 0; e < count; ++e) {
        const std::size_t entry = ifd + 2 + e * 12;
        if (t.u16(entry) == 259) {  // Compression, one SHORT held in the entry
          // An entry is tag, type and count in 8 bytes, then its value field. The file is
          // rewritten only when the chosen page has a Compression entry. A page without one, or an
          // index past the last page, returns false and leaves the file untouched.
          t.put16(entry + 8, 50000);
          write_file(path, bytes);
          return true;
        }
      }
      return false;
    }
    ifd = t.u32(ifd + 2 + count * 12);
  }
  return false;
}

std::string mask_stamps(const std::string& log) {
  static const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
  return std::regex_replace(log, stamp, "<stamp>");
}

}  // namespace tessconv::test
