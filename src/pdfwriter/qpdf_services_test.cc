// Loading qpdf's services from their module: found and usable where it is, refused with a
// message naming each place tried where it is not.
#include "pdfwriter/qpdf_services.h"

#include <dlfcn.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include "pdfwriter/pdflib.h"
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
