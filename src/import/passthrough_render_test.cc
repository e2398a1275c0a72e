// Pages of each kind the importer passes through or re-codes, written into a PDF by the writer
// and drawn by poppler, MuPDF and the browsers' readers, pdf.js and PDFium: the pixels are
// libtiff's, and no reader says a word. Where a reader draws a right file its own way, the
// test says where and why (ReaderWay).
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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
  // The last row of a bilevel page inked to its last pixel.
  bool inked_to_the_end = false;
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

// The readers a test wants. A missing one skips the test, after the others have drawn it.
std::vector<std::string> missing_readers(std::initializer_list<const char*> tools) {
  std::vector<std::string> missing;
  for (const char* tool : tools) {
    if (!test::renderer_available(tool)) missing.emplace_back(tool);
  }
  return missing;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
  return text;
}

// Where a reader draws a right file its own way, otherwise than libtiff decodes it. All of them
// are pdf.js's: poppler, MuPDF, Ghostscript and PDFium decode JPEG with libjpeg as libtiff does,
// and draw every image placed at its own size pixel for pixel.
// - JPEG data: pdf.js decodes it with a decoder of its own (Firefox hands some of it to the
//   browser's decoder). Its inverse DCT rounds some samples the other way, by 1, and it repeats
//   subsampled chroma samples where libjpeg interpolates between them: ITU T.81 leaves both to
//   the decoder.
// - Bilevel images: where pdf.js turns 1-bit rows into pixels in its drawing thread (without
//   OffscreenCanvas, as under Node.js; Firefox's worker turns them, every pixel), it takes the
//   last row for a row cut short and leaves its last 7 pixels undrawn: the page shows through.
enum class ReaderWay { kExact, kJpegRounding, kJpegChromaRepeated, kBilevelLastRowTail };

// How `tool` draws page 1 of `tiff`.
ReaderWay reader_way(const std::string& tool, const std::string& tiff) {
  if (tool != "pdfjs") return ReaderWay::kExact;
  TIFF* tif = TIFFOpen(tiff.c_str(), "r");
  if (tif == nullptr) return ReaderWay::kExact;
  std::uint16_t compression = 0;
  std::uint16_t photometric = 0;
  std::uint16_t bits = 0;
  std::uint16_t spp = 0;
  std::uint16_t h = 1;
  std::uint16_t v = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  if (photometric == PHOTOMETRIC_YCBCR) TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
  TIFFClose(tif);
  if (compression == COMPRESSION_JPEG) {
    return h != 1 || v != 1 ? ReaderWay::kJpegChromaRepeated : ReaderWay::kJpegRounding;
  }
  if (bits == 1 && spp == 1) return ReaderWay::kBilevelLastRowTail;
  return ReaderWay::kExact;
}

// Fails when `got` is not `want` but for what `way` allows.
void expect_drawn_as(const std::string& tool, ReaderWay way, const test::Rgb8& got, const test::Rgb8& want) {
  std::size_t differ = 0;
  std::size_t beyond_way = 0;
  int largest = 0;
  double sum = 0;
  const std::size_t row = std::size_t{want.width} * 3;
  for (std::size_t p = 0; p < got.rgb.size(); p += 3) {
    const std::size_t x = p % row / 3;
    const std::size_t y = p / row;
    bool pixel_differs = false;
    for (std::size_t k = 0; k < 3; ++k) {
      const int d = std::abs(int{got.rgb[p + k]} - int{want.rgb[p + k]});
      pixel_differs = pixel_differs || d != 0;
      largest = std::max(largest, d);
      sum += d;
    }
    if (!pixel_differs) continue;
    ++differ;
    // The tail pdf.js leaves undrawn: the last 7 pixels of the last row of whole bytes.
    const std::size_t row_bits = (std::size_t{want.width} + 7) / 8 * 8;
    const bool page_white = got.rgb[p] == 255 && got.rgb[p + 1] == 255 && got.rgb[p + 2] == 255;
    if (!(y + 1 == want.height && x + 7 >= row_bits && page_white)) ++beyond_way;
  }
  const double mean = sum / static_cast<double>(std::max<std::size_t>(got.rgb.size(), 1));
  switch (way) {
    case ReaderWay::kExact:
      EXPECT_EQ(differ, 0u) << tool << " draws other pixels than libtiff decodes";
      break;
    case ReaderWay::kBilevelLastRowTail:
      EXPECT_EQ(beyond_way, 0u) << tool << " draws other pixels than libtiff decodes";
      break;
    case ReaderWay::kJpegRounding:
      EXPECT_LE(largest, 1) << tool << " draws other samples than a JPEG decoder's rounding explains";
      break;
    case ReaderWay::kJpegChromaRepeated:
      // Repeated chroma is off at every edge of colour (about 4 on average on these pages); a
      // wrong colour transform or component order would be off by tens.
      EXPECT_LT(mean, 6.0) << tool << " draws other colours than repeated chroma explains (mean error "
                           << mean << ")";
      break;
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
  if (c.inked_to_the_end) {
    const std::uint8_t ink = page_spec.photometric == PHOTOMETRIC_MINISWHITE ? 0xFF : 0x00;
    const std::size_t row_bytes = (std::size_t{page_spec.width} + 7) / 8;
    std::fill(page_spec.samples.end() - static_cast<std::ptrdiff_t>(row_bytes / 2), page_spec.samples.end(),
              ink);
  }
  ASSERT_TRUE(test::write_tiff(tiff, {page_spec}));
  ASSERT_NO_FATAL_FAILURE(write_one_page_pdf(tiff, pdf));
  const test::PdfCheckResult check = test::check_pdf(pdf);
  ASSERT_TRUE(check.opened) << check.error;
  EXPECT_TRUE(check.warnings.empty());

  test::Rgb8 want;
  std::string error;
  ASSERT_TRUE(test::tiff_rgba_as_stored(tiff, 0, &want, &error)) << error;
  const std::vector<std::string> missing = missing_readers({"pdfjs", "pdfium"});
  for (const char* tool : {"pdftoppm", "mutool", "pdfjs", "pdfium"}) {
    if (std::find(missing.begin(), missing.end(), tool) != missing.end()) continue;
    SCOPED_TRACE(tool);
    test::Rgb8 got;
    std::string messages;
    ASSERT_TRUE(test::render_page(tool, pdf, page_spec.width, page_spec.height, &got, &messages, &error))
        << error;
    EXPECT_EQ(messages, "") << tool;
    expect_drawn_as(tool, reader_way(tool, tiff), got, want);
  }
  if (!missing.empty()) GTEST_SKIP() << "not drawn by " << joined(missing) << " (tests/render not installed)";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PassThroughRenderTest,
    ::testing::Values(
        RenderCase{"g4_one_strip", page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)},
        RenderCase{"g4_minisblack", page(203, 90, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4)},
        RenderCase{"g4_inked_to_the_last_pixel",
                   page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), true},
        RenderCase{"bilevel_minisblack_inked_to_the_last_pixel",
                   page(203, 90, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE), true},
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

// JPEG pages passed through drawn by poppler, MuPDF, Ghostscript, pdf.js and PDFium: each
// reader's colours are libtiff's, within what JPEG decoders differ by (their upsampling of chroma
// and their inverse DCT; pdf.js's repeated chroma samples are bounded by their own check).
// Components stored as RGB are taken as RGB by every reader, not converted from YCbCr again:
// Ghostscript reads no /ColorTransform, only the stream's own markers.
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
  const std::vector<std::string> missing = missing_readers({"pdfjs", "pdfium"});
  for (const char* tool : {"pdftoppm", "mutool", "gs", "pdfjs", "pdfium"}) {
    if (std::find(missing.begin(), missing.end(), tool) != missing.end()) continue;
    test::Rgb8 got;
    std::string messages;
    ASSERT_TRUE(test::render_page(tool, pdf, want.width, want.height, &got, &messages, &error)) << error;
    EXPECT_EQ(messages, "") << tool;
    double sum = 0;
    for (std::size_t i = 0; i < got.rgb.size(); ++i) sum += std::abs(int{got.rgb[i]} - int{want.rgb[i]});
    const double mean = sum / static_cast<double>(got.rgb.size());
    if (reader_way(tool, tiff) == ReaderWay::kJpegChromaRepeated) {
      expect_drawn_as(tool, ReaderWay::kJpegChromaRepeated, got, want);
    } else {
      EXPECT_LT(mean, 3.0) << tool << " draws other colours than libtiff decodes (mean error " << mean << ")";
    }
    ::testing::Test::RecordProperty(std::string("mean_error_") + tool, std::to_string(mean));
  }
  if (!missing.empty()) GTEST_SKIP() << "not drawn by " << joined(missing) << " (tests/render not installed)";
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
