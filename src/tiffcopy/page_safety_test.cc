// Pages whose tags are missing or claim layouts the copier cannot move byte by byte: they are
// copied with libtiff's defaults, or refused with a report, never read or written out of
// bounds.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 29 + seed * 7);
  return data;
}

class PageSafety : public testing::Test, protected test::CopyFiles {
 protected:
  Extraction extract(int pages) {
    PageCopier copier;
    return extract_tiff_pages(platform::current(), copier, source_, copy_, pages, {});
  }
  void expect_same_page(int page) {
    SCOPED_TRACE(page);
    test::DecodedPage from;
    test::DecodedPage to;
    ASSERT_TRUE(test::decode_tiff_page(source_, page, &from));
    ASSERT_TRUE(test::decode_tiff_page(copy_, page, &to));
    EXPECT_EQ(to.bits, from.bits);
    EXPECT_EQ(to.spp, from.spp);
    EXPECT_TRUE(to.samples == from.samples);
  }
};

// Without BitsPerSample and SamplesPerPixel a page has one 1-bit sample per pixel.
TEST_F(PageSafety, MissingBitsAndSamplesReadAsOneBitOneSample) {
  auto page = [](std::uint32_t rows_per_strip, unsigned seed) {
    test::RawPage p;
    p.tags = {test::raw_long(256, {20}), test::raw_long(257, {6}), test::raw_short(259, {1}),
              test::raw_short(262, {PHOTOMETRIC_MINISBLACK}),
              test::raw_long(278, {rows_per_strip})};
    for (std::uint32_t row = 0; row < 6; row += rows_per_strip) {
      p.chunks.push_back(pattern(3 * rows_per_strip, seed + row));
    }
    return p;
  };
  test::write_file(source_, test::raw_tiff({page(3, 1), page(2, 5)}));
  ASSERT_EQ(extract(2), Extraction::pages_copied);
  ASSERT_EQ(test::tiff_directory_count(copy_), 2);
  expect_same_page(0);
  expect_same_page(1);
}

// Tiles 17 pixels wide (TIFF asks for multiples of 16; libtiff reads them with a warning).
// At 8 bits their columns start on bytes and copy; at 1 bit they start inside bytes, and the
// page is refused rather than copied wrong.
TEST_F(PageSafety, TilesThatDoNotStartOnAByte) {
  struct Case {
    std::uint16_t bits;
    Extraction result;
  };
  for (const Case& c :
       {Case{8, Extraction::pages_copied}, Case{1, Extraction::nothing_copied}}) {
    SCOPED_TRACE(c.bits);
    const std::size_t tile_bytes = c.bits == 8 ? 17 * 16 : 3 * 16;
    test::RawPage page;
    page.tiled = true;
    page.tags = {test::raw_long(256, {40}),      test::raw_long(257, {20}),
                 test::raw_short(258, {c.bits}), test::raw_short(259, {1}),
                 test::raw_short(262, {PHOTOMETRIC_MINISBLACK}),
                 test::raw_short(277, {1}),      test::raw_long(322, {17}),
                 test::raw_long(323, {16})};
    for (unsigned tile = 0; tile < 6; ++tile) page.chunks.push_back(pattern(tile_bytes, tile));
    test::write_file(source_, test::raw_tiff({page, page}));
    test::LibtiffReports reports;
    EXPECT_EQ(extract(2), c.result);
    if (c.result == Extraction::pages_copied) {
      expect_same_page(0);
      expect_same_page(1);
    } else {
      EXPECT_TRUE(reports.has_error("sizes do not match its layout"));
    }
  }
}

// Separate planes in tiles of 4-bit samples cannot be spread sample by sample into the page
// buffer: such a page is refused (the extraction keeps the page before it).
TEST_F(PageSafety, SubByteSamplesInSeparateTiledPlanesAreRefused) {
  TIFF* tif = TIFFOpen(source_.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 8);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 4);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    if (page == 0) {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
      std::vector<std::uint8_t> row = pattern(8, 3);
      for (std::uint16_t s = 0; s < 3; ++s) {
        for (std::uint32_t r = 0; r < 8; ++r) ASSERT_GE(TIFFWriteScanline(tif, row.data(), r, s), 0);
      }
    } else {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
      std::vector<std::uint8_t> tile = pattern(static_cast<std::size_t>(TIFFTileSize(tif)), 4);
      for (std::uint16_t s = 0; s < 3; ++s) ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, s), 0);
    }
    ASSERT_TRUE(TIFFWriteDirectory(tif));
  }
  TIFFClose(tif);

  test::LibtiffReports reports;
  EXPECT_EQ(extract(2), Extraction::pages_copied);
  EXPECT_EQ(test::tiff_directory_count(copy_), 1);
  EXPECT_TRUE(reports.has_error("Error, can't copy separate planes of 4-bit samples"));
}

// A later page that claims 60000 x 60000 RGB pixels in tiles would need a page buffer beyond
// what a 32-bit signed size holds: it is refused, by the copier's page limit, before anything is
// allocated.
TEST_F(PageSafety, APageTooLargeForThePageBufferIsRefused) {
  test::RawPage first;
  first.tags = {test::raw_long(256, {4}),      test::raw_long(257, {2}),
                test::raw_short(258, {8, 8, 8}), test::raw_short(259, {1}),
                test::raw_short(262, {PHOTOMETRIC_RGB}),
                test::raw_short(277, {3}),     test::raw_long(278, {2})};
  first.chunks = {pattern(24, 1)};
  test::RawPage huge;
  huge.tiled = true;
  huge.tags = {test::raw_long(256, {60000}),   test::raw_long(257, {60000}),
               test::raw_short(258, {8, 8, 8}), test::raw_short(259, {1}),
               test::raw_short(262, {PHOTOMETRIC_RGB}),
               test::raw_short(277, {3}),      test::raw_long(322, {30000}),
               test::raw_long(323, {30000})};
  huge.chunks = {pattern(10, 2), pattern(10, 3), pattern(10, 4), pattern(10, 5)};
  test::write_file(source_, test::raw_tiff({first, huge}));

  test::LibtiffReports reports;
  EXPECT_EQ(extract(2), Extraction::pages_copied);
  EXPECT_EQ(test::tiff_directory_count(copy_), 1);
  EXPECT_TRUE(reports.has_error("too large to copy"));
}

// A later page whose last tile is cut short by the end of the file cannot be read: the copy ends
// before it with a report that names the tile, and its plane where the planes are separate.
TEST_F(PageSafety, ATileCutShortEndsTheCopyWithAReportNamingIt) {
  struct Case {
    std::uint16_t planar;
    const char* report;
  };
  for (const Case& c : {Case{PLANARCONFIG_CONTIG, "Error, can't read tile at 16 0"},
                        Case{PLANARCONFIG_SEPARATE, "Error, can't read tile at 16 0, sample 2"}}) {
    SCOPED_TRACE(c.planar);
    test::RawPage first;
    first.tags = {test::raw_long(256, {32}),       test::raw_long(257, {16}),
                  test::raw_short(258, {8, 8, 8}), test::raw_short(259, {1}),
                  test::raw_short(262, {PHOTOMETRIC_RGB}),
                  test::raw_short(277, {3}),       test::raw_long(278, {16})};
    first.chunks = {pattern(32 * 16 * 3, 1)};
    test::RawPage tiled;
    tiled.tiled = true;
    tiled.tags = {test::raw_long(256, {32}),       test::raw_long(257, {16}),
                  test::raw_short(258, {8, 8, 8}), test::raw_short(259, {1}),
                  test::raw_short(262, {PHOTOMETRIC_RGB}),
                  test::raw_short(277, {3}),       test::raw_short(284, {c.planar}),
                  test::raw_long(322, {16}),       test::raw_long(323, {16})};
    const bool separate = c.planar == PLANARCONFIG_SEPARATE;
    for (unsigned tile = 0; tile < (separate ? 6u : 2u); ++tile) {
      tiled.chunks.push_back(pattern(separate ? 16 * 16 : 16 * 16 * 3, tile));
    }
    std::string bytes = test::raw_tiff({first, tiled});
    bytes.resize(bytes.size() - 10);  // the last tile's end
    test::write_file(source_, bytes);

    test::LibtiffReports reports;
    EXPECT_EQ(extract(2), Extraction::pages_copied);
    EXPECT_EQ(test::tiff_directory_count(copy_), 1);
    // The whole report, not only its start: "module: message".
    const std::vector<std::string>& errors = reports.errors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
      return e.ends_with(std::string(": ") + c.report);
    })) << testing::PrintToString(errors);
  }
}

}  // namespace
}  // namespace tessconv
