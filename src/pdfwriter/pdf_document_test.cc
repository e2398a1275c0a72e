// The document's life through the PDF_ calls: what lands on disk and when, the catalog, page
// tree and information, and every way a call can fail.
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "pdfwriter/pdf_document.h"
#include "pdfwriter/pdflib.h"
#include "platform/fake_platform.h"
#include "support/pdfwriter_checks.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using test::TempDir;

// Every test context is released through PDF_delete, including when an ASSERT leaves a test early.
struct ContextDeleter {
  void operator()(PDF* p) const { PDF_delete(p); }
};
using Context = std::unique_ptr<PDF, ContextDeleter>;

Context new_context() {
  Context p(PDF_new());
  // With imagewarning false, an unwritable image gives -1 instead of raising. The test that wants
  // the raise builds its context with PDF_new directly.
  if (p) PDF_set_parameter(p.get(), "imagewarning", "false");
  return p;
}

// One page with one image drawn at its natural size.
void add_image_page(PDF* p, PdfImage image) {
  const int handle = add_image(p, std::move(image));
  // ASSERT_GE in a void helper returns only from the helper, so the calling test goes on unless it
  // checks for fatal failures.
  ASSERT_GE(handle, 0);
  PDF_begin_page(p, 595, 842);
  PDF_fit_image(p, handle, 0, 0, "adjustpage");
  PDF_close_image(p, handle);
  PDF_end_page(p);
}

void expect_clean(const std::string& path, const std::string& password = "") {
  const test::PdfCheckResult check = test::check_pdf(path, password);
  EXPECT_TRUE(check.opened) << check.error;
  EXPECT_EQ(check.error, "");
  // warnings.front() is evaluated only when the expectation fails, that is, when warnings is not
  // empty.
  EXPECT_TRUE(check.warnings.empty()) << check.warnings.front();
}

// Nine bytes cover "%PDF-1.x" and its newline.
std::string file_header(const std::string& path) { return test::read_file(path).substr(0, 9); }

TEST(PdfDocument, WritesTheRequestedVersionWithCatalogPagesAndOpenAction) {
  for (const char* version : {"1.3", "1.4"}) {
    TempDir dir;
    const std::string dest = dir.file("out.pdf");
    Context p = new_context();
    PDF_set_parameter(p.get(), "compatibility", version);
    ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
    PDF_set_parameter(p.get(), "openaction", "type fitheight");
    // The last two arguments are the image's natural size in points. With adjustpage at 0,0 the
    // first page's media box becomes 0 0 40 20.
    add_image_page(p.get(), test::test_gray_image(20, 10, 40, 20));
    add_image_page(p.get(), test::test_gray_image(10, 30, 10, 30));
    PDF_close(p.get());

    EXPECT_EQ(file_header(dest), std::string("%PDF-") + version + "\n");
    expect_clean(dest);
    QPDF pdf;
    pdf.processFile(dest.c_str());
    EXPECT_EQ(pdf.getPDFVersion(), version);
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(test::media_box(pages[0]),
              (std::vector<double>{0, 0, 40, 20}));
    EXPECT_EQ(test::media_box(pages[1]),
              (std::vector<double>{0, 0, 10, 30}));
    // A page's few placing operators are stored as they are: compressed they would only grow.
    QPDFObjectHandle contents = pages[0].getObjectHandle().getKey("/Contents");
    ASSERT_TRUE(contents.isStream());
    // The contents are a short placement well under the 256-byte threshold, so the stream has no
    // /Filter.
    EXPECT_FALSE(contents.getDict().hasKey("/Filter"));
    const auto text = contents.getRawStreamData();
    const std::string operators(reinterpret_cast<const char*>(text->getBuffer()), text->getSize());
    // The raw stream must both position the image (cm) and draw it (Do).
    EXPECT_NE(operators.find(" cm"), std::string::npos) << operators;
    EXPECT_NE(operators.find(" Do"), std::string::npos) << operators;
    // Opens at the first page with the page's height fitted to the window.
    QPDFObjectHandle action = pdf.getRoot().getKey("/OpenAction");
    ASSERT_TRUE(action.isArray());
    ASSERT_EQ(action.getArrayNItems(), 3);
    // The action refers to the first page object by object and generation number.
    EXPECT_EQ(action.getArrayItem(0).getObjGen(), pages[0].getObjectHandle().getObjGen());
    EXPECT_EQ(action.getArrayItem(1).getName(), "/FitV");
    // Not encrypted unless asked, but always identified.
    EXPECT_FALSE(pdf.isEncrypted());
    // The trailer /ID is written even for an unencrypted document.
    EXPECT_TRUE(pdf.getTrailer().getKey("/ID").isArray());
  }
}

TEST(PdfDocument, AdjustPageEndsThePageAtTheImagesUpperRightCorner) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  Context p = new_context();
  ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
  const int handle = add_image(p.get(), test::test_gray_image(30, 20, 60, 40));
  PDF_begin_page(p.get(), 595, 842);
  PDF_fit_image(p.get(), handle, 10, 20, "adjustpage");
  PDF_end_page(p.get());
  PDF_close(p.get());
  QPDF pdf;
  pdf.processFile(dest.c_str());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 1u);
  // The image is 60 by 40 placed at 10,20, so the page ends at 10 + 60 = 70 and 20 + 40 = 60.
  EXPECT_EQ(test::media_box(pages[0]), (std::vector<double>{0, 0, 70, 60}));
}

TEST(PdfDocument, WithoutOpenActionTheCatalogHasNone) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  Context p = new_context();
  ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
  PDF_begin_page(p.get(), 595, 842);
  PDF_end_page(p.get());
  PDF_close(p.get());
  expect_clean(dest);
  QPDF pdf;
  pdf.processFile(dest.c_str());
  EXPECT_FALSE(pdf.getRoot().hasKey("/OpenAction"));
}

TEST(PdfDocument, InformationEntriesReadBackAsWritten) {
  struct Case {
    const char* key;
    std::string value;   // as given to PDF_set_info
    std::string utf8;    // as a reader shows it
    bool unicode;        // written as UTF-16BE with a byte-order mark
  };
  const std::vector<Case> cases = {
      {"Creator", "Tessivor (Client) v1.5", "Tessivor (Client) v1.5", false},
      {"Title", "Sc\xC3\xA4n \xE2\x80\x93 \xE6\x96\x87\xE6\x9B\xB8 (2)\\", "Sc\xC3\xA4n \xE2\x80\x93 \xE6\x96\x87\xE6\x9B\xB8 (2)\\", true},
      // Not UTF-8: read as Windows-1252 (0xE9 e-acute, 0x80 euro sign).
      {"Author", "Ren\xE9 \x80", "Ren\xC3\xA9 \xE2\x82\xAC", true},
      {"Subject", "", "", false},
      {"Keywords", "a,b;c", "a,b;c", false},
  };
  // The encrypted run checks that the information strings still read back as given once encryption
  // is on.
  for (const bool encrypted : {false, true}) {
    TempDir dir;
    const std::string dest = dir.file("info.pdf");
    Context p = new_context();
    if (encrypted) PDF_set_parameter(p.get(), "masterpassword", "owner");
    ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
    for (const Case& c : cases) PDF_set_info(p.get(), c.key, c.value.c_str());
    PDF_begin_page(p.get(), 595, 842);
    PDF_end_page(p.get());
    PDF_close(p.get());
    expect_clean(dest);

    QPDF pdf;
    pdf.processFile(dest.c_str());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (encrypted ? " encrypted" : ""));
      QPDFObjectHandle entry = info.getKey(std::string("/") + c.key);
      ASSERT_TRUE(entry.isString());
      EXPECT_EQ(entry.getUTF8Value(), c.utf8);
      const std::string raw = entry.getStringValue();
      // rfind with start 0 tests only for a prefix. The byte-order mark must be there exactly for
      // the cases marked unicode.
      EXPECT_EQ(raw.rfind("\xFE\xFF", 0) == 0, c.unicode);
    }
  }
}

TEST(PdfDocument, ObjectsReachTheTemporaryFileAsSoonAsTheyAreComplete) {
  TempDir dir;
  const std::string dest = dir.file("big.pdf");
  Context p = new_context();
  ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
  // Nothing under the destination name while the document is written: a hidden file beside it.
  EXPECT_FALSE(test::file_exists(dest));
  const std::vector<std::string> names = test::list_dir(dir.path());
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(names[0][0], '.');
  const std::string temp = dir.file(names[0]);

  // Incompressible samples: the image stream alone is larger than any write buffer.
  PdfImage image = test::test_gray_image(1024, 1024, 100, 100);
  // A linear congruential sequence's top byte fills the samples, so Flate cannot shrink them.
  std::uint32_t x = 12345;
  for (std::uint8_t& b : image.data.bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  const int handle = add_image(p.get(), std::move(image));
  ASSERT_GE(handle, 0);
  // The temporary file already holds over 900 KiB before any page is begun, which shows add_image
  // writes the image at once.
  EXPECT_GT(std::filesystem::file_size(temp), 900u * 1024u);

  PDF_begin_page(p.get(), 595, 842);
  PDF_fit_image(p.get(), handle, 0, 0, "");
  PDF_close_image(p.get(), handle);
  PDF_end_page(p.get());
  PDF_close(p.get());
  // After close the temporary name is gone and only the destination remains.
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"big.pdf"});
  expect_clean(dest);
}

TEST(PdfDocument, ReplacesAnExistingDestination) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  test::write_file(dest, "old contents");
  Context p = new_context();
  ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
  // The old destination keeps its bytes while the new document is still unfinished.
  EXPECT_EQ(test::read_file(dest), "old contents");  // untouched until the new one is complete
  PDF_begin_page(p.get(), 595, 842);
  PDF_end_page(p.get());
  PDF_close(p.get());
  expect_clean(dest);
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"out.pdf"});
}

TEST(PdfDocument, DeletingAnUnfinishedDocumentLeavesNothing) {
  TempDir dir;
  Context p = new_context();
  ASSERT_EQ(PDF_open_file(p.get(), dir.file("out.pdf").c_str()), 1);
  add_image_page(p.get(), test::test_gray_image(8, 8, 8, 8));
  PDF_begin_page(p.get(), 595, 842);
  // Deleting the context while a page is still open must remove the temporary file too.
  p.reset();
  EXPECT_TRUE(test::list_dir(dir.path()).empty());
}

TEST(PdfDocument, OpenGivesMinusOneWhenTheDestinationCannotBeCreated) {
  TempDir dir;
  test::write_file(dir.file("plain.txt"), "x");
  std::filesystem::create_directory(dir.file("folder.pdf"));
  std::filesystem::create_directory(dir.file("readonly"));
  // 0555 allows listing and entering the directory but not creating files in it.
  chmod(dir.file("readonly").c_str(), 0555);
  struct Case {
    std::string dest;
    bool needs_permissions;  // meaningless for a user whom permissions do not bind
  };
  const std::vector<Case> cases = {
      {dir.file("missing/out.pdf"), false},
      {dir.file("plain.txt/out.pdf"), false},
      {dir.file("folder.pdf"), false},
      {"", false},
      {dir.file("readonly/out.pdf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    // A process running as root ignores the read-only mode, so that case is skipped.
    if (c.needs_permissions && geteuid() == 0) continue;
    Context p = new_context();
    EXPECT_EQ(PDF_open_file(p.get(), c.dest.c_str()), -1);
    // -1 is a plain result, so no error is recorded and the context stays usable.
    EXPECT_EQ(PDF_get_errnum(p.get()), 0);  // a result, not an error
  }
  // None of the failed opens left a file or temporary behind in any directory.
  EXPECT_EQ(test::list_dir(dir.path()),
            (std::vector<std::string>{"folder.pdf", "plain.txt", "readonly"}));
  EXPECT_TRUE(test::list_dir(dir.file("folder.pdf")).empty());
  EXPECT_TRUE(test::list_dir(dir.file("readonly")).empty());
}

// Every failure raises PdfError with its number; afterwards every call raises it again, and
// deleting the context leaves nothing on disk.
TEST(PdfDocument, FailuresRaiseTheirNumberAndStick) {
  struct Case {
    const char* name;
    std::function<void(PDF*)> steps;  // run after the file is opened; the last step fails
    int number;
    bool first_a_page = true;  // one finished page before the steps
  };
  const std::vector<Case> cases = {
      {"end page without page", [](PDF* p) { PDF_end_page(p); }, kPdfErrSequence},
      {"close with an open page",
       [](PDF* p) { PDF_begin_page(p, 100, 100); PDF_close(p); }, kPdfErrSequence},
      {"close without pages", [](PDF* p) { PDF_close(p); }, kPdfErrSequence, false},
      {"page inside a page",
       [](PDF* p) { PDF_begin_page(p, 100, 100); PDF_begin_page(p, 100, 100); }, kPdfErrSequence},
      {"version after open", [](PDF* p) { PDF_set_parameter(p, "compatibility", "1.3"); },
       kPdfErrSequence},
      {"password after open", [](PDF* p) { PDF_set_parameter(p, "masterpassword", "x"); },
       kPdfErrSequence},
      {"fit outside a page",
       [](PDF* p) { PDF_fit_image(p, add_image(p, test::test_gray_image(2, 2, 2, 2)), 0, 0, ""); },
       kPdfErrSequence},
      {"unknown parameter", [](PDF* p) { PDF_set_parameter(p, "colour", "red"); },
       kPdfErrParameter},
      {"bad boolean", [](PDF* p) { PDF_set_parameter(p, "imagewarning", "no"); },
       kPdfErrParameter},
      {"unknown open action", [](PDF* p) { PDF_set_parameter(p, "openaction", "type fitpage"); },
       kPdfErrParameter},
      {"unknown info key", [](PDF* p) { PDF_set_info(p, "Producer", "me"); }, kPdfErrParameter},
      {"empty page", [](PDF* p) { PDF_begin_page(p, 0, 842); }, kPdfErrParameter},
      {"unknown handle",
       [](PDF* p) { PDF_begin_page(p, 100, 100); PDF_fit_image(p, 7, 0, 0, ""); },
       kPdfErrParameter},
      {"closed handle",
       [](PDF* p) {
         const int h = add_image(p, test::test_gray_image(2, 2, 2, 2));
         PDF_close_image(p, h);
         PDF_begin_page(p, 100, 100);
         PDF_fit_image(p, h, 0, 0, "");
       },
       kPdfErrParameter},
      {"unknown fit option",
       [](PDF* p) {
         const int h = add_image(p, test::test_gray_image(2, 2, 2, 2));
         PDF_begin_page(p, 100, 100);
         PDF_fit_image(p, h, 0, 0, "boxsize {10 10} fitmethod clip");
       },
       kPdfErrParameter},
      {"bad load option",
       [](PDF* p) { PDF_load_image(p, "tiff", "x.tif", 0, "pages 1"); }, kPdfErrParameter},
      {"unknown image type",
       [](PDF* p) { PDF_load_image(p, "png", "x.png", 0, "page 1"); }, kPdfErrParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Context p = new_context();
    ASSERT_EQ(PDF_open_file(p.get(), dir.file("out.pdf").c_str()), 1);
    // Only "close without pages" starts with no finished page, since a page would make that close
    // succeed.
    if (c.first_a_page) add_image_page(p.get(), test::test_gray_image(4, 4, 4, 4));
    try {
      c.steps(p.get());
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), c.number) << e.what();
      EXPECT_EQ(PDF_get_errnum(p.get()), c.number);
      EXPECT_STREQ(PDF_get_errmsg(p.get()), e.what());
    }
    // The error sticks: even a call that was fine before raises it again.
    try {
      // Beginning a page raises the recorded number instead of its own outcome.
      PDF_begin_page(p.get(), 100, 100);
      ADD_FAILURE() << "nothing raised after the error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), c.number);
    }
    // The directory is already empty before deletion, because record_failure abandons the output
    // at the moment of failure.
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
    p.reset();
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
  }
}

TEST(PdfDocument, RefusesAnOpenPasswordWithoutAnOwnerPassword) {
  for (const bool with_permissions : {false, true}) {
    TempDir dir;
    Context p = new_context();
    if (with_permissions) {
      // Withheld permissions alone, with no master password, are refused at open just like a user
      // password alone.
      PDF_set_parameter(p.get(), "permissions", "noprint ");
    } else {
      PDF_set_parameter(p.get(), "userpassword", "open");
    }
    try {
      PDF_open_file(p.get(), dir.file("out.pdf").c_str());
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), kPdfErrSecurity);
    }
    p.reset();
    // The security check runs before the output is opened, so nothing was ever created.
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
  }
}

// A platform whose temporary files are real (so they can be found and must be removed) but
// whose writes go to /dev/full, failing as on a full disk.
class FullDiskPlatform : public platform::FakePlatform {
 public:
  // A real temporary file is still created, so the code must find and remove it. The stream handed
  // back writes to /dev/full, where every flush fails.
  std::FILE* create_temp_file(const std::string& dest, std::string* temp_path) override {
    std::FILE* real = FakePlatform::create_temp_file(dest, temp_path);
    if (real == nullptr) return nullptr;
    std::fclose(real);
    return std::fopen("/dev/full", "wb");
  }
};

TEST(PdfDocument, AFullDiskRaises1014AndLeavesNoFile) {
  if (!test::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* name;
    std::uint32_t image_side;  // large: the image's own write fails; small: the final flush does
  };
  // 1500 × 1500 incompressible samples is about 2.1 MiB, which fails while the image itself is
  // written. The 4 × 4 image stays buffered until close.
  for (const Case c : {Case{"while writing an image", 1500}, Case{"while closing", 4}}) {
    SCOPED_TRACE(c.name);
    FullDiskPlatform full;
    TempDir dir;
    Context p = new_context();
    ASSERT_EQ(PDF_open_file(p.get(), dir.file("out.pdf").c_str()), 1);
    try {
      PdfImage image = test::test_gray_image(c.image_side, c.image_side, 100, 100);
      // Incompressible, so that a large image really is large in the file.
      std::uint32_t x = 1;
      for (std::uint8_t& b : image.data.bytes) b = static_cast<std::uint8_t>((x = x * 69069u + 1u) >> 24);
      const int handle = add_image(p.get(), std::move(image));
      PDF_begin_page(p.get(), 595, 842);
      PDF_fit_image(p.get(), handle, 0, 0, "");
      PDF_end_page(p.get());
      PDF_close(p.get());
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), kPdfErrWrite) << e.what();
      EXPECT_EQ(PDF_get_errnum(p.get()), kPdfErrWrite);
    }
    // On either failure path the temporary file is gone before the context is deleted.
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
    p.reset();
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
  }
}

TEST(PdfDocument, UnloadablePagesGiveMinusOneOrRaiseAsImageWarningSays) {
  TempDir dir;
  test::write_file(dir.file("not.tif"), "this is not a TIFF file");
  test::TiffPageSpec page_spec;
  ASSERT_TRUE(test::write_tiff(dir.file("one.tif"), {page_spec}));
  struct Case {
    std::string path;
    const char* optlist;
  };
  const std::vector<Case> cases = {
      {dir.file("not.tif"), "page 1"},
      {dir.file("missing.tif"), "page 1"},
      {dir.file("one.tif"), "page 2"},
      {dir.file("one.tif"), "page 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.optlist);
    {
      Context p = new_context();
      ASSERT_EQ(PDF_open_file(p.get(), dir.file("out.pdf").c_str()), 1);
      // With imagewarning false, an unreadable file, a missing file, a page past the end and page
      // 0 each give -1 with no recorded error.
      EXPECT_EQ(PDF_load_image(p.get(), "tiff", c.path.c_str(), 0, c.optlist), -1);
      EXPECT_EQ(PDF_get_errnum(p.get()), 0);
      // The document goes on: the loadable page still goes in.
      const int handle = PDF_load_image(p.get(), "tiff", dir.file("one.tif").c_str(), 0, "page 1");
      EXPECT_GE(handle, 0);
      PDF_begin_page(p.get(), 595, 842);
      PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
      PDF_end_page(p.get());
      PDF_close(p.get());
      QPDF pdf;
      pdf.processFile(dir.file("out.pdf").c_str());
      EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 1u);
    }
    Context p(PDF_new());  // "imagewarning" left at its default, true
    ASSERT_EQ(PDF_open_file(p.get(), dir.file("raise.pdf").c_str()), 1);
    try {
      PDF_load_image(p.get(), "tiff", c.path.c_str(), 0, c.optlist);
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      // With the default imagewarning, the same loads raise kPdfErrImage instead.
      EXPECT_EQ(e.number(), kPdfErrImage);
    }
  }
}

TEST(PdfDocument, LoadsATiffPageLosslessly) {
  TempDir dir;
  test::TiffPageSpec gray;
  gray.width = 37;
  gray.height = 21;
  test::TiffPageSpec rgb = gray;
  rgb.spp = 3;
  rgb.photometric = 2;  // RGB
  rgb.x_resolution = 150;
  rgb.y_resolution = 300;
  rgb.orientation = 6;
  ASSERT_TRUE(test::write_tiff(dir.file("two.tif"), {gray, rgb}));
  test::DecodedPage expected[2];
  ASSERT_TRUE(test::decode_tiff_page(dir.file("two.tif"), 0, &expected[0]));
  ASSERT_TRUE(test::decode_tiff_page(dir.file("two.tif"), 1, &expected[1]));

  const std::string dest = dir.file("out.pdf");
  Context p = new_context();
  ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
  const std::string path = dir.file("two.tif");
  // A length instead of a terminating NUL takes only that many bytes of the name.
  const std::string padded = path + "#junk";
  for (const char* optlist : {"page 1", "page 2"}) {
    // The type is matched regardless of case. The length limits the name, so "#junk" after the
    // path is never read.
    const int handle = PDF_load_image(p.get(), "TIFF", padded.c_str(),
                                      static_cast<int>(path.size()), optlist);
    ASSERT_GE(handle, 0);
    PDF_begin_page(p.get(), 595, 842);
    PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
    PDF_close_image(p.get(), handle);
    PDF_end_page(p.get());
  }
  PDF_close(p.get());
  expect_clean(dest);

  QPDF pdf;
  pdf.processFile(dest.c_str());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto images = pages[i].getImages();
    ASSERT_EQ(images.size(), 1u);
    QPDFObjectHandle image = images.begin()->second;
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 37);
    EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), 21);
    const auto data = image.getStreamData(qpdf_dl_all);
    const std::string samples(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Fully decoded PDF samples must equal the TIFF's decoded samples byte for byte.
    EXPECT_EQ(samples, std::string(expected[i].samples.begin(), expected[i].samples.end()));
  }
  // The second page: 150 x 300 dpi, turned a quarter: 10.08 wide, 17.76 high.
  const auto box = test::media_box(pages[1]);
  // Orientation 6 is a quarter turn, so width and height swap. The page width comes from the 21
  // rows at the 300 dpi vertical resolution, and the height from the 37 columns at 150 dpi: 37 ×
  // 72 / 150 = 17.76.
  EXPECT_NEAR(box[2], 21 * 72.0 / 300, 1e-4);
  EXPECT_NEAR(box[3], 37 * 72.0 / 150, 1e-4);
}

}  // namespace
}  // namespace tessconv::pdfw
