// Pages of each kind the importer passes through or re-codes, written into a PDF by the writer
// and drawn by poppler and MuPDF: the pixels are libtiff's, and neither reader says a word.
#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "import/page_import.h"
#include "pdf/document.h"
#include "platform/platform.h"
#include "support/pdf_checks.h"
#include "support/pdf_render.h"
#include "support/scan_page_fixture.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using test::TiffPageSpec;

TiffPageSpec page(std::uint32_t w, std::uint32_t h, std::uint16_t bits, std::uint16_t spp,
                  std::uint16_t photometric, std::uint16_t compression, std::uint32_t rps = 0,
                  std::function<void(TIFF*)> extra = {}) {
  TiffPageSpec s = test::tiff_page(w, h, bits, spp, photometric, compression, rps);
  s.extra_tags = std::move(extra);
  return s;
}

std::function<void(TIFF*)> t4(std::uint32_t options) {
  return [options](TIFF* tf) { TIFFSetField(tf, TIFFTAG_GROUP3OPTIONS, options); };
}

struct RenderCase {
  const char* name;
  TiffPageSpec page_spec;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

// Page 1 of `tiff` loaded as the converter loads it, alone on a page of its own size in `pdf`.
void write_one_page_pdf(const std::string& tiff, const std::string& pdf) {
  try {
    auto document = Document::create(platform::current(), pdf, DocumentSettings{});
    ASSERT_TRUE(document);
    PageLoader loader(platform::current());
    PdfImage loaded;
    std::string problem;
    ASSERT_TRUE(loader.load(tiff, 1, ImportOptions{}, &loaded, &problem)) << problem;
    // Whatever resolution the file records: one point a pixel.
    loaded.natural_width = loaded.width;
    loaded.natural_height = loaded.height;
    const auto image = document->add_image(std::move(loaded), &problem);
    ASSERT_TRUE(image) << problem;
    document->begin_page(595, 842);
    document->place(*image, ImagePlacement::at_natural_size());
    document->end_page();
    document->finish();
  } catch (const PdfError& e) {
    FAIL() << e.what();
  }
}

class PassThroughRenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(PassThroughRenderTest, ReadersDrawLibtiffsPixelsSilently) {
  if (!test::renderer_available("pdftoppm") || !test::renderer_available("mutool")) {
    GTEST_SKIP() << "pdftoppm or mutool missing";
  }
  const RenderCase& c = GetParam();
  test::TempDir dir;
  const std::string tiff = dir.file("page.tif");
  const std::string pdf = dir.file("page.pdf");
  TiffPageSpec page_spec = c.page_spec;
  page_spec.samples = test::scan_like_samples(page_spec);
  ASSERT_TRUE(test::write_tiff(tiff, {page_spec}));
  ASSERT_NO_FATAL_FAILURE(write_one_page_pdf(tiff, pdf));
  const test::PdfCheckResult check = test::check_pdf(pdf);
  ASSERT_TRUE(check.opened) << check.error;
  EXPECT_TRUE(check.warnings.empty());

  test::Rgb8 want;
  std::string error;
  ASSERT_TRUE(test::tiff_rgba_as_stored(tiff, 0, &want, &error)) << error;
  for (const char* tool : {"pdftoppm", "mutool"}) {
    test::Rgb8 got;
    std::string messages;
    ASSERT_TRUE(test::render_page(tool, pdf, page_spec.width, page_spec.height, &got, &messages, &error))
        << error;
    EXPECT_EQ(messages, "") << tool;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.rgb.size(); ++i) differ += got.rgb[i] != want.rgb[i];
    EXPECT_EQ(differ, 0u) << tool << " draws other pixels than libtiff decodes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PassThroughRenderTest,
    ::testing::Values(
        RenderCase{"g4_one_strip", page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)},
        RenderCase{"g4_minisblack", page(203, 90, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4)},
        RenderCase{"g3_2d_fill_bits_coded_as_g4", page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 0,
                                           t4(GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS))},
        RenderCase{"g3_1d_strips_coded_as_g4", page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 17)},
        RenderCase{"g3_2d_fill_bits_strips_coded_as_g4",
                   page(333, 64, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 8,
                        t4(GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS))},
        RenderCase{"g4_strips_recoded", page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 16)},
        RenderCase{"jpeg_ycbcr", page(64, 48, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 48,
                                      [](TIFF* tf) {
                                        TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
                                        TIFFSetField(tf, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                                      })},
        RenderCase{"jpeg_rgb", page(64, 48, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 48)},
        RenderCase{"jpeg_gray", page(64, 48, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG, 48)},
        RenderCase{"deflate_predictor_strips_joined",
                   page(120, 64, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_DEFLATE, 5,
                        [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL); })},
        RenderCase{"lzw_predictor_strips_joined",
                   page(400, 61, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 3,
                        [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL); })},
        RenderCase{"lzw_rgb_strips_joined", page(700, 90, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 40)},
        RenderCase{"rgb_row_predictors", page(600, 300, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE)},
        RenderCase{"gray4_min_is_white", page(200, 100, 4, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE)}),
    [](const ::testing::TestParamInfo<RenderCase>& p) { return std::string(p.param.name); });

// JPEG pages passed through drawn by poppler, MuPDF and Ghostscript: each reader's colours are
// libtiff's, within what JPEG decoders differ by (their upsampling of chroma and their inverse
// DCT). Components stored as RGB are taken as RGB by every reader, not converted from YCbCr
// again: Ghostscript reads no /ColorTransform, only the stream's own markers.
void expect_readers_draw_libtiffs_colours(const std::string& tiff) {
  for (const char* tool : {"pdftoppm", "mutool", "gs"}) {
    if (!test::renderer_available(tool)) GTEST_SKIP() << tool << " missing";
  }
  test::TempDir dir;
  const std::string pdf = dir.file("page.pdf");
  ASSERT_NO_FATAL_FAILURE(write_one_page_pdf(tiff, pdf));
  test::Rgb8 want;
  std::string error;
  ASSERT_TRUE(test::tiff_rgba_as_stored(tiff, 0, &want, &error)) << error;
  for (const char* tool : {"pdftoppm", "mutool", "gs"}) {
    test::Rgb8 got;
    std::string messages;
    ASSERT_TRUE(test::render_page(tool, pdf, want.width, want.height, &got, &messages, &error)) << error;
    EXPECT_EQ(messages, "") << tool;
    double sum = 0;
    for (std::size_t i = 0; i < got.rgb.size(); ++i) sum += std::abs(int{got.rgb[i]} - int{want.rgb[i]});
    const double mean = sum / static_cast<double>(got.rgb.size());
    EXPECT_LT(mean, 3.0) << tool << " draws other colours than libtiff decodes (mean error " << mean << ")";
    ::testing::Test::RecordProperty(std::string("mean_error_") + tool, std::to_string(mean));
  }
}

TEST(JpegColoursInEveryReader, WrittenPagesOfEachColourModel) {
  const std::function<void(TIFF*)> ycbcr_2x1 = [](TIFF* tf) {
    TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, 2, 1);
    TIFFSetField(tf, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  };
  const RenderCase cases[] = {
      {"rgb one strip", page(64, 48, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 48)},
      {"rgb strips joined", page(96, 40, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 8)},
      {"ycbcr one strip", page(64, 48, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 48, ycbcr_2x1)},
      {"ycbcr strips joined", page(130, 52, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 8, ycbcr_2x1)},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string tiff = dir.file("page.tif");
    TiffPageSpec page_spec = c.page_spec;
    page_spec.samples = test::scan_like_samples(page_spec);
    ASSERT_TRUE(test::write_tiff(tiff, {page_spec}));
    expect_readers_draw_libtiffs_colours(tiff);
  }
}

// Files other writers made: RGB components in strips, one with its components named R, G, B,
// one with them numbered from 0 (which a reader left to guess takes for YCbCr).
TEST(JpegColoursInEveryReader, CorpusRgbPages) {
  TESSCONV_REQUIRE_CORPUS();
  for (const char* name : {"hopper_jpg.tif", "pil168.tif"}) {
    SCOPED_TRACE(name);
    const std::string tiff = test::corpus_dir() + "/real/" + name;
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(tiff, 1, ImportOptions{}, &image, &error)) << error;
    ASSERT_EQ(image.data.filter, "DCTDecode") << "the page should be passed through";
    expect_readers_draw_libtiffs_colours(tiff);
  }
}

}  // namespace
}  // namespace tessconv::pdfw
