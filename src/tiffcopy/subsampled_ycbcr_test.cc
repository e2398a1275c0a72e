// Pages of subsampled YCbCr, which libtiff decodes only by whole strips or tiles: after a first
// page of another layout they are copied as RGB in the copy's layout; where their strips pass
// whole they stay YCbCr. Either way the copy shows the source's pixels.

#include "tiffcopy/subsampled_ycbcr.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

constexpr std::uint32_t kWidth = 37;  // odd sizes: the last chroma blocks are partial
constexpr std::uint32_t kHeight = 21;

// Appends an uncompressed YCbCr page, chroma subsampled 2 x 2, to the file at `path`.
void append_ycbcr_page(const std::string& path, std::uint32_t rows_per_strip,
                       std::uint16_t orientation, unsigned seed) {
  TIFF* tif = TIFFOpen(path.c_str(), "a");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  ASSERT_TRUE(is_subsampled_ycbcr(tif));
  std::uint32_t strip = 0;
  for (std::uint32_t row = 0; row < kHeight; row += rows_per_strip, ++strip) {
    const std::uint32_t rows = std::min(rows_per_strip, kHeight - row);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(TIFFVStripSize(tif, rows)));
    // Blocks of four luma samples and one Cb, one Cr: vary all of them.
    for (std::size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<std::uint8_t>(40 + (i * 13 + seed * 31 + row * 5) % 180);
    }
    ASSERT_GE(TIFFWriteEncodedStrip(tif, strip, data.data(), static_cast<tmsize_t>(data.size())),
              0);
  }
  ASSERT_TRUE(TIFFWriteDirectory(tif));
  TIFFClose(tif);
}

test::TiffPageSpec rgb_page(std::uint16_t planar, std::uint32_t rows, std::uint32_t tile) {
  test::TiffPageSpec p;
  p.width = 30;
  p.height = 20;
  p.spp = 3;
  p.photometric = PHOTOMETRIC_RGB;
  p.planar = planar;
  p.rows_per_strip = rows;
  p.tile_width = tile;
  p.tile_length = tile;
  return p;
}

struct Case {
  const char* name;
  test::TiffPageSpec first;  // decides the copy's layout
  bool tiled;
  std::uint16_t planar;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class SubsampledYCbCr : public testing::TestWithParam<Case>, protected test::CopyFiles {};

void expect_same_pixels(const std::string& source, const std::string& copy, int page) {
  SCOPED_TRACE(page);
  std::vector<std::uint32_t> from;
  std::vector<std::uint32_t> to;
  ASSERT_TRUE(test::decode_rgba_page(source, page, &from));
  ASSERT_TRUE(test::decode_rgba_page(copy, page, &to));
  EXPECT_TRUE(to == from) << "pixels differ";
}

TEST_P(SubsampledYCbCr, ALaterPageIsCopiedAsRgbInTheCopysLayout) {
  const Case& c = GetParam();
  ASSERT_TRUE(test::write_tiff(source_, {c.first}));
  append_ycbcr_page(source_, 6, ORIENTATION_BOTRIGHT, 1);
  PageCopier copier;
  ASSERT_EQ(extract_tiff_pages(platform::current(), copier, source_, copy_, 2, {}),
            Extraction::pages_copied);
  ASSERT_EQ(test::tiff_directory_count(copy_), 2);
  expect_same_pixels(source_, copy_, 0);
  expect_same_pixels(source_, copy_, 1);

  test::DecodedPage page;
  ASSERT_TRUE(test::decode_tiff_page(copy_, 1, &page));
  EXPECT_EQ(page.photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(page.compression, COMPRESSION_PACKBITS);
  EXPECT_EQ(page.tiled, c.tiled);
  EXPECT_EQ(page.planar, c.planar);
  EXPECT_EQ(test::page_tag_u16(copy_, 1, TIFFTAG_ORIENTATION), ORIENTATION_BOTRIGHT);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SubsampledYCbCr,
    testing::Values(
        Case{"contig_strips", rgb_page(PLANARCONFIG_CONTIG, 4, 0), false, PLANARCONFIG_CONTIG},
        Case{"contig_tiles", rgb_page(PLANARCONFIG_CONTIG, 0, 16), true, PLANARCONFIG_CONTIG},
        Case{"separate_strips", rgb_page(PLANARCONFIG_SEPARATE, 4, 0), false,
             PLANARCONFIG_SEPARATE},
        Case{"separate_tiles", rgb_page(PLANARCONFIG_SEPARATE, 0, 16), true,
             PLANARCONFIG_SEPARATE}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A first YCbCr page sets the copy's rows per strip: pages with the same strips pass whole
// and stay YCbCr; a page with other strips goes as RGB.
TEST(SubsampledYCbCrFirst, StripsThatPassWholeKeepTheirYCbCr) {
  test::TempDir dir;
  const std::string source = dir.file("source.tif");
  const std::string copy = dir.file("copy.tif");
  TIFFClose(TIFFOpen(source.c_str(), "w"));
  append_ycbcr_page(source, 6, ORIENTATION_TOPLEFT, 1);
  append_ycbcr_page(source, 6, ORIENTATION_LEFTBOT, 2);
  append_ycbcr_page(source, 4, ORIENTATION_TOPLEFT, 3);
  PageCopier copier;
  ASSERT_EQ(extract_tiff_pages(platform::current(), copier, source, copy, 3, {}),
            Extraction::pages_copied);
  ASSERT_EQ(test::tiff_directory_count(copy), 3);
  const std::uint16_t photometric[3] = {PHOTOMETRIC_YCBCR, PHOTOMETRIC_YCBCR, PHOTOMETRIC_RGB};
  for (int page = 0; page < 3; ++page) {
    expect_same_pixels(source, copy, page);
    EXPECT_EQ(test::page_tag_u16(copy, page, TIFFTAG_PHOTOMETRIC), photometric[page]);
    EXPECT_EQ(test::page_tag_u16(copy, page, TIFFTAG_COMPRESSION), COMPRESSION_PACKBITS);
  }
}

}  // namespace
}  // namespace tessconv
