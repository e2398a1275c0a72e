// Page size and image placement, checked on the written page: its MediaBox and the matrix that
// places the image, for A4 pages and image-sized pages, every TIFF orientation and the sizes
// scans and faxes come in.
#include "convert/page_layout.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <array>

#include "import/page_import.h"
#include "pdf/document.h"
#include "platform/platform.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv {
namespace {

// Each test writes TIFFs into a temporary folder, then turns one into a one-page document through
// PageLayout and reads the page back with qpdf. convert() opens the document, loads page 1 of the
// TIFF, and calls begin_page before placement, so an image-sized placement can resize the page
// already begun. It then checks the file, reads the MediaBox and the page's single cm matrix, and
// maps the image's unit square through that matrix to get the landing. The first test calls
// placement() on its own, with no document, and compares the box it returns.
constexpr PageSize kA4 = PageSize::a4;
constexpr PageSize kImageSized = PageSize::image_sized;

struct Point {
  double x;
  double y;
};

// Where the page's image landed: its bounding box, and where two corners of the stored raster
// went: the first pixel of its first row, and the last pixel of that row.
struct Landing {
  // Empty when convert() stops early, so the tests assert four entries before indexing it.
  std::vector<double> media_box;
  // Bounding box in points of the image's unit square after the matrix; it stays zero when
  // convert() stops early.
  double left = 0, bottom = 0, width = 0, height = 0;
  Point first_pixel{};
  Point row_end{};
};

// A PDF matrix [a b c d e f] maps (u, v) to (a u + c v + e, b u + d v + f); with [595 0 0 297.5 0
// 272.25], the point (1, 1) goes to (595, 569.75).
Point apply(const std::vector<double>& m, double u, double v) {
  return {m[0] * u + m[2] * v + m[4], m[1] * u + m[3] * v + m[5]};
}

// Converts page `page` of `tiff` as the image page builder does, one document per call.
Landing convert(const std::string& tiff, PageSize page_size, PageMargins margins = {}) {
  // The folder goes away when convert() returns, so every read of the written file happens inside
  // this call.
  test::TempDir dir;
  const std::string dest = dir.file("out.pdf");
  const PageLayout layout(page_size, margins);
  Landing landing;
  // A PdfError at any step is recorded as a failure, and the checks below still run on whatever
  // file was left.
  try {
    auto document = pdfw::Document::create(platform::current(), dest, pdfw::DocumentSettings{});
    EXPECT_TRUE(document);
    if (!document) return landing;
    pdfw::PageLoader loader(platform::current());
    pdfw::PdfImage loaded;
    std::string problem;
    EXPECT_TRUE(loader.load(tiff, 1, pdfw::ImportOptions{}, &loaded, &problem)) << problem;
    const auto image = document->add_image(std::move(loaded), &problem);
    EXPECT_TRUE(image) << problem;
    if (!image) return landing;
    // The page must be begun before placement, because a natural-size placement resizes the page
    // already open.
    layout.begin_page(*document);
    document->place(*image, layout.placement());
    document->end_page();
    document->finish();
  } catch (const pdfw::PdfError& e) {
    ADD_FAILURE() << e.what();
  }

  // The document has default settings, so no password is needed to check or open it.
  const test::PdfCheckResult check = test::check_pdf(dest);
  EXPECT_EQ(check.error, "");
  EXPECT_TRUE(check.warnings.empty());
  QPDF pdf;
  pdf.processFile(dest.c_str());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (pages.size() != 1) {
    ADD_FAILURE() << "pages: " << pages.size();
    return landing;
  }
  landing.media_box = test::media_box(pages[0]);
  std::vector<double> matrix;
  // A second cm fails the expectation, but its operands are still appended, so the size check
  // below fails as well.
  for (const test::ContentOperation& op : test::page_operations(pages[0])) {
    if (op.op == "cm") {
      EXPECT_TRUE(matrix.empty()) << "one matrix per page";
      for (QPDFObjectHandle n : op.operands) matrix.push_back(n.getNumericValue());
    }
  }
  if (matrix.size() != 6) {
    ADD_FAILURE() << "no placement matrix";
    return landing;
  }
  // A turned or mirrored matrix changes which corner is lowest, so the box takes the minimum and
  // maximum over all four.
  std::array<Point, 4> corners = {apply(matrix, 0, 0), apply(matrix, 1, 0), apply(matrix, 0, 1),
                                  apply(matrix, 1, 1)};
  // Folds pick over the four corners; lo gives the smallest x and hi the largest.
  auto xs = [&](auto pick) {
    return pick(pick(corners[0].x, corners[1].x), pick(corners[2].x, corners[3].x));
  };
  auto ys = [&](auto pick) {
    return pick(pick(corners[0].y, corners[1].y), pick(corners[2].y, corners[3].y));
  };
  auto lo = [](double a, double b) { return std::min(a, b); };
  auto hi = [](double a, double b) { return std::max(a, b); };
  landing.left = xs(lo);
  landing.bottom = ys(lo);
  landing.width = xs(hi) - landing.left;
  landing.height = ys(hi) - landing.bottom;
  // Image space puts the stored raster's first row at the top: v = 1.
  landing.first_pixel = apply(matrix, 0, 1);
  // (1, 1) is where the last pixel of the first stored row goes.
  landing.row_end = apply(matrix, 1, 1);
  return landing;
}

class PageGeometry : public ::testing::Test {
 protected:
  // Each call adds one to count_, so every TIFF made within a test gets its own file name.
  std::string tiff(std::uint32_t width, std::uint32_t height, float x_dpi = 0, float y_dpi = 0,
                   std::uint16_t orientation = 0) {
    test::TiffPageSpec page_spec;
    page_spec.width = width;
    page_spec.height = height;
    page_spec.x_resolution = x_dpi;
    page_spec.y_resolution = y_dpi;
    page_spec.orientation = orientation;
    const std::string path = dir_.file("page" + std::to_string(++count_) + ".tif");
    EXPECT_TRUE(test::write_tiff(path, {page_spec}));
    return path;
  }

  test::TempDir dir_;
  int count_ = 0;
};

// Allows one hundredth of a point on geometry read back from the written file.
constexpr double kTolerance = 0.01;

TEST_F(PageGeometry, ThePlacementOfTheTwoPageSizes) {
  using Kind = pdfw::ImagePlacement::Kind;
  struct Case {
    const char* name;
    PageLayout layout;
    Kind kind;
    std::array<double, 4> box;  // x, y, width, height
  };
  // On A4 these give 14.17 pt left and 35.43 pt right, so the width is 595 - 49.61 = 545.39, which
  // becomes 545.4. The top is 28.35 pt, so the height is 842 - 28.35 = 813.65, which becomes
  // 813.7.
  const PageMargins margins{10.0, 5, 0.0, 12.5};  // top, left, bottom, right
  const std::vector<Case> cases = {
      {"A4", PageLayout(kA4), Kind::fit_in_box, {0, 0, 595.0, 842.0}},
      {"image-sized", PageLayout(kImageSized), Kind::natural_size, {0, 0, 0, 0}},
      // Margins in millimetres shrink the box, to a tenth of a point.
      {"A4 with margins", PageLayout(kA4, margins), Kind::fit_in_box,
       {5 * 72 / 25.4, 0, 545.4, 813.7}},
      {"image-sized with margins", PageLayout(kImageSized, margins), Kind::natural_size,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pdfw::ImagePlacement placement = c.layout.placement();
    EXPECT_EQ(placement.kind, c.kind);
    // x comes from a margin held as a float, so it is matched within 1e-4. The box extents are
    // parsed back from "%.1f" text, so they equal the literals exactly.
    EXPECT_NEAR(placement.x, c.box[0], 1e-4);
    EXPECT_NEAR(placement.y, c.box[1], 1e-4);
    EXPECT_DOUBLE_EQ(placement.box_width, c.box[2]);
    EXPECT_DOUBLE_EQ(placement.box_height, c.box[3]);
  }
}

TEST_F(PageGeometry, PagesAndImagesAsScansAndFaxesNeedThem) {
  struct Case {
    const char* name;
    std::string tiff;
    PageSize page_size;
    std::array<double, 2> page;   // MediaBox width and height
    std::array<double, 4> image;  // left, bottom, width, height
  };
  // The fax is wider than A4, so on A4 it is scaled by 595 / 609.88 ≈ 0.9756 and centred
  // vertically.
  const double fax_w = 1728 * 72.0 / 204;  // 609.88
  const double fax_h = 1100 * 72.0 / 98;   // 808.16
  const double fax_scale = 595 / fax_w;
  // With no resolution, one pixel counts as one point. So 2000 x 1000 fitted to a width of 595
  // gives a height of 297.5, with a bottom of (842 - 297.5) / 2 = 272.25. Quarter turn: 200 x 100
  // is shown as 100 x 200 and scaled by 842 / 200 = 4.21, giving a width of 421 and a left of (595
  // - 421) / 2 = 87.
  const std::vector<Case> cases = {
      {"landscape on A4", tiff(2000, 1000), kA4, {595, 842}, {0, 272.25, 595, 297.5}},
      {"landscape, own size", tiff(2000, 1000), kImageSized, {2000, 1000}, {0, 0, 2000, 1000}},
      {"A4 pixels on A4", tiff(595, 842), kA4, {595, 842}, {0, 0, 595, 842}},
      {"A4 pixels, own size", tiff(595, 842), kImageSized, {595, 842}, {0, 0, 595, 842}},
      {"small at 300 dpi on A4", tiff(100, 100, 300, 300), kA4, {595, 842},
       {0, 123.5, 595, 595}},
      {"small at 300 dpi, own size", tiff(100, 100, 300, 300), kImageSized, {24, 24},
       {0, 0, 24, 24}},
      {"fax on A4", tiff(1728, 1100, 204, 98), kA4, {595, 842},
       {0, (842 - fax_h * fax_scale) / 2, 595, fax_h * fax_scale}},
      {"fax, own size", tiff(1728, 1100, 204, 98), kImageSized, {fax_w, fax_h},
       {0, 0, fax_w, fax_h}},
      {"20000 wide, own size", tiff(20000, 2), kImageSized, {20000, 2}, {0, 0, 20000, 2}},
      {"resolution out of range counts 72 dpi", tiff(300, 200, 20000, 300), kImageSized,
       {300, 200}, {0, 0, 300, 200}},
      {"quarter turn on A4", tiff(200, 100, 0, 0, 6), kA4, {595, 842}, {87, 0, 421, 842}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Landing got = convert(c.tiff, c.page_size);
    ASSERT_EQ(got.media_box.size(), 4u);
    // On both page sizes the MediaBox starts exactly at the origin.
    EXPECT_EQ(got.media_box[0], 0);
    EXPECT_EQ(got.media_box[1], 0);
    EXPECT_NEAR(got.media_box[2], c.page[0], kTolerance);
    EXPECT_NEAR(got.media_box[3], c.page[1], kTolerance);
    EXPECT_NEAR(got.left, c.image[0], kTolerance);
    EXPECT_NEAR(got.bottom, c.image[1], kTolerance);
    EXPECT_NEAR(got.width, c.image[2], kTolerance);
    EXPECT_NEAR(got.height, c.image[3], kTolerance);
  }
}

TEST_F(PageGeometry, MarginsPlaceTheImageInsideThem) {
  // A 10 mm margin is 28.35 pt, which leaves a box of 538.3 by 785.3. The width ratio 0.9047 is
  // smaller than the height ratio 0.9327, so the image fills the width and is centred between top
  // and bottom.
  const Landing got = convert(tiff(595, 842), kA4, {10.0, 10.0, 10.0, 10.0});
  // Cast to float to match the single precision in which the layout holds its margins.
  const double margin = static_cast<float>(10.0 * 72 / 25.4);
  const double scale = std::min(538.3 / 595, 785.3 / 842);
  EXPECT_NEAR(got.left, margin, kTolerance);
  EXPECT_NEAR(got.width, 595 * scale, kTolerance);
  EXPECT_NEAR(got.height, 842 * scale, kTolerance);
  EXPECT_NEAR(got.bottom, margin + (785.3 - 842 * scale) / 2, kTolerance);
}

// Every orientation, on image-sized pages: the page takes the displayed size, and the stored
// raster's first row lands where the TIFF Orientation says.
TEST_F(PageGeometry, OrientationsTurnAndMirrorThroughThePlacement) {
  enum Corner { top_left, top_right, bottom_left, bottom_right };
  struct Case {
    std::uint16_t orientation;
    Corner first_pixel;  // row 0, column 0
    Corner row_end;      // row 0, last column
  };
  const Case cases[] = {
      {1, top_left, top_right},     {2, top_right, top_left},
      {3, bottom_right, bottom_left}, {4, bottom_left, bottom_right},
      {5, top_left, bottom_left},   {6, top_right, bottom_right},
      {7, bottom_right, top_right}, {8, bottom_left, top_left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // 300 x 150 pixels at 150 x 100 dpi: 144 x 108 points as stored.
    const Landing got = convert(tiff(300, 150, 150, 100, c.orientation), kImageSized);
    // Orientations 5 to 8 swap the axes, so the page is 108 wide and 144 tall.
    const bool turned = c.orientation >= 5;
    const double w = turned ? 108 : 144;
    const double h = turned ? 144 : 108;
    ASSERT_EQ(got.media_box.size(), 4u);
    EXPECT_NEAR(got.media_box[2], w, kTolerance);
    EXPECT_NEAR(got.media_box[3], h, kTolerance);
    EXPECT_NEAR(got.left, 0, kTolerance);
    EXPECT_NEAR(got.bottom, 0, kTolerance);
    // Page corners in points, with the origin at the bottom left as in PDF.
    auto corner = [&](Corner k) {
      return Point{k == top_right || k == bottom_right ? w : 0,
                   k == top_left || k == top_right ? h : 0};
    };
    EXPECT_NEAR(got.first_pixel.x, corner(c.first_pixel).x, kTolerance);
    EXPECT_NEAR(got.first_pixel.y, corner(c.first_pixel).y, kTolerance);
    EXPECT_NEAR(got.row_end.x, corner(c.row_end).x, kTolerance);
    EXPECT_NEAR(got.row_end.y, corner(c.row_end).y, kTolerance);
  }
}

}  // namespace
}  // namespace tessconv
