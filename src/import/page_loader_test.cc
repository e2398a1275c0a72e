// Pages loaded one after another for a document: what cannot be loaded is refused without
// stopping the document, and what is loaded reaches the PDF sample for sample.
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sys/stat.h>

#include "import/page_import.h"
#include "pdf/document.h"
#include "platform/platform.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using test::TempDir;

// Each call opens a fresh output at `dest` with default settings.
std::unique_ptr<Document> open_document(const std::string& dest) {
  return Document::create(platform::current(), dest, DocumentSettings{});
}

// One page with the image drawn at its natural size.
void add_image_page(Document& document, PdfImage image) {
  // A failed ASSERT here returns only from this helper. The calling test goes on but is marked
  // failed.
  std::string problem;
  const std::optional<ImageRef> ref = document.add_image(std::move(image), &problem);
  ASSERT_TRUE(ref) << problem;
  // Page size is given in PDF points.
  document.begin_page(595, 842);
  document.place(*ref, ImagePlacement::at_natural_size());
  document.end_page();
}

// The written PDF must open with no error and no warnings.
void expect_clean(const std::string& path) {
  const test::PdfCheckResult check = test::check_pdf(path);
  EXPECT_TRUE(check.opened) << check.error;
  EXPECT_EQ(check.error, "");
  EXPECT_TRUE(check.warnings.empty());
}

// Cases covered: a non-TIFF file, a missing file, page 2 of a one-page file, page 0 (pages count
// from 1), and a named pipe. Each case gets its own document.
TEST(PageLoader, UnloadablePagesAreRefusedAndTheDocumentGoesOn) {
  TempDir dir;
  test::write_file(dir.file("not.tif"), "this is not a TIFF file");
  test::TiffPageSpec page_spec;
  ASSERT_TRUE(test::write_tiff(dir.file("one.tif"), {page_spec}));
  // A path that exists but is not a regular file. mkfifo returns 0 on success.
  ASSERT_EQ(mkfifo(dir.file("fifo.tif").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int page;
  };
  const std::vector<Case> cases = {
      {dir.file("not.tif"), 1},  {dir.file("missing.tif"), 1}, {dir.file("one.tif"), 2},
      {dir.file("one.tif"), 0},  {dir.file("fifo.tif"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " page " + std::to_string(c.page));
    auto document = open_document(dir.file("out.pdf"));
    ASSERT_TRUE(document);
    PageLoader loader(platform::current());
    PdfImage image;
    std::string error;
    // A refusal must always come with a message.
    EXPECT_FALSE(loader.load(c.path, c.page, ImportOptions{}, &image, &error));
    EXPECT_NE(error, "");
    // The document goes on: the loadable page still goes in.
    ASSERT_TRUE(loader.load(dir.file("one.tif"), 1, ImportOptions{}, &image, &error)) << error;
    add_image_page(*document, std::move(image));
    document->finish();
    QPDF pdf;
    pdf.processFile(dir.file("out.pdf").c_str());
    // Exactly one page: the refused load added nothing to the document.
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 1u);
  }
}

// Two pages from one file: a 37 x 21 gray page, then an RGB page with unequal resolution and
// orientation 6.
TEST(PageLoader, LoadsTiffPagesLosslesslyIntoADocument) {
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
  // The reference decoder counts pages from 0, while loader.load counts from 1.
  ASSERT_TRUE(test::decode_tiff_page(dir.file("two.tif"), 0, &expected[0]));
  ASSERT_TRUE(test::decode_tiff_page(dir.file("two.tif"), 1, &expected[1]));

  const std::string dest = dir.file("out.pdf");
  auto document = open_document(dest);
  ASSERT_TRUE(document);
  PageLoader loader(platform::current());
  for (const int page : {1, 2}) {
    PdfImage image;
    std::string error;
    ASSERT_TRUE(loader.load(dir.file("two.tif"), page, ImportOptions{}, &image, &error)) << error;
    add_image_page(*document, std::move(image));
  }
  document->finish();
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
    // qpdf_dl_all undoes every stream filter, so the comparison is on raw samples whatever
    // compression the writer chose.
    const auto data = image.getStreamData(qpdf_dl_all);
    const std::string samples(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Both pages keep Width 37 and Height 21. Orientation therefore turns the page, not the stored
    // samples.
    EXPECT_EQ(samples, std::string(expected[i].samples.begin(), expected[i].samples.end()));
  }
  // The second page: 150 x 300 dpi, turned a quarter: 10.08 wide, 17.76 high.
  const auto box = test::media_box(pages[1]);
  // Width of the box: the 21-pixel side at 300 dpi, 21 * 72 / 300 = 5.04. Height: the 37-pixel
  // side at 150 dpi, 37 * 72 / 150 = 17.76.
  EXPECT_NEAR(box[2], 21 * 72.0 / 300, 1e-4);
  EXPECT_NEAR(box[3], 37 * 72.0 / 150, 1e-4);
}

}  // namespace
}  // namespace tessconv::pdfw
