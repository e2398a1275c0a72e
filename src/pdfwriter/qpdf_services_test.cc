// Loading qpdf's services from their module: found and usable where it is, refused with a
// message naming each place tried where it is not.
#include "pdfwriter/qpdf_services.h"

#include <dlfcn.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include "pdfwriter/pdf_error.h"
#include "support/test_support.h"

namespace tessconv::pdfw {
namespace {

TEST(QpdfServices, LoadedFromTheBuildAndWorking) {
  const QpdfServices& qpdf = qpdf_services();
  // RC4's published test vector: key "Key", "Plaintext" -> BB F3 16 E8 D9 40 AF 0A D3.
  std::string text = "Plaintext";
  qpdf.rc4("Key", reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(text, std::string("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3", 9));
  EXPECT_EQ(qpdf.utf8_to_utf16("\xC3\xA9"), std::string("\xFE\xFF\x00\xE9", 4));
  EXPECT_FALSE(qpdf.is_valid_utf8("\xE9t\xE9"));
  EXPECT_EQ(&qpdf, &qpdf_services()) << "loaded once";
}

// A module's results may come back in several pieces, and a failure comes back as its reason:
// the C++ face assembles the one and raises the other as PdfError.
TEST(QpdfServices, ResultsAndFailuresCrossTheBoundary) {
  TessconvQpdfModule module{};
  module.utf8_to_utf16 = [](TessconvQpdfBytes text, TessconvQpdfPut put, void* utf16, void*) {
    put(utf16, "\xFE\xFF", 2);
    for (std::size_t i = 0; i < text.size; ++i) {
      const char unit[2] = {0, text.data[i]};
      put(utf16, unit, 2);
    }
    return 1;
  };
  module.win_ansi_to_utf8 = [](TessconvQpdfBytes, TessconvQpdfPut put, void* utf8, void* error) {
    put(utf8, "partial", 7);  // not to be taken: the call failed
    put(error, "bad character", 13);
    return 0;
  };
  module.utf8_to_pdf_doc = [](TessconvQpdfBytes, int* encoded, TessconvQpdfPut, void*, void*) {
    *encoded = 0;
    return 1;
  };
  const QpdfServices qpdf(module);
  EXPECT_EQ(qpdf.utf8_to_utf16("ab"), std::string("\xFE\xFF\0a\0b", 6));
  try {
    (void)qpdf.win_ansi_to_utf8("x");
    FAIL() << "a failed call returned";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.number(), kPdfErrInternal);
    EXPECT_NE(std::string(e.what()).find("bad character"), std::string::npos) << e.what();
  }
  std::string pdf_doc = "old";
  EXPECT_FALSE(qpdf.utf8_to_pdf_doc("\xE2\x82\xAC", &pdf_doc));
}

TEST(QpdfServices, RefusedWhereNoModuleOfThisBuildIs) {
  test::TempDir dir;
  const std::string text_file = dir.file("libtessconv-qpdf.so");
  test::write_file(text_file, "not a shared object");
  Dl_info libtiff{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&TIFFGetVersion), &libtiff), 0);
  const std::string library = libtiff.dli_fname;
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> candidates;
    std::vector<std::string> told;  // in the failure message
  };
  const Case cases[] = {
      {"nowhere", {}, {"nowhere to look"}},
      {"missing", {dir.file("none/libtessconv-qpdf.so")}, {dir.file("none/libtessconv-qpdf.so") + ": not found"}},
      {"not a shared object", {text_file}, {text_file + ": "}},
      // A real shared object, but without the module's entry points.
      {"another library", {library, text_file}, {library + ": not a module of this build", text_file}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string failure;
    EXPECT_EQ(load_qpdf_services(c.candidates, &failure), nullptr);
    EXPECT_NE(failure.find("libtessconv-qpdf.so) could not be loaded"), std::string::npos) << failure;
    for (const std::string& t : c.told) EXPECT_NE(failure.find(t), std::string::npos) << failure;
  }
}

}  // namespace
}  // namespace tessconv::pdfw
