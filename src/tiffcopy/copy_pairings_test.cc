// Every pairing of source and destination layout: a file whose first page decides the copy's
// layout and whose second page has another layout, copied, and both pages read back.

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/copy_routines.h"
#include "tiffcopy/page_buffer_copy.h"
#include "tiffcopy/page_copier.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

using test::DecodedPage;
using test::TiffPageSpec;

// The layout of one page in the written source. Fields unused by that layout stay zero: tile sizes
// for strips, and rows per strip for tiles.
struct Layout {
  bool tiled = false;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint32_t rows_per_strip = 0;
  std::uint32_t tile_width = 0;
  std::uint32_t tile_length = 0;
};

Layout contig_strips(std::uint32_t rows) { return {false, PLANARCONFIG_CONTIG, rows, 0, 0}; }
Layout separate_strips(std::uint32_t rows) { return {false, PLANARCONFIG_SEPARATE, rows, 0, 0}; }
Layout contig_tiles(std::uint32_t w, std::uint32_t l) { return {true, PLANARCONFIG_CONTIG, 0, w, l}; }
Layout separate_tiles(std::uint32_t w, std::uint32_t l) {
  return {true, PLANARCONFIG_SEPARATE, 0, w, l};
}

// One case: `first` is the layout the copy takes, and `later` is the second page that must be
// converted into it. Defaults give 8-bit RGB; the wide cases use 16 bits, and one case uses 1-bit
// gray.
struct Pairing {
  const char* name;
  Layout first;  // decides the copy's layout
  Layout later;  // the page that needs the routine
  CopyRoutine routine;
  std::uint16_t bits = 8;
  std::uint16_t spp = 3;
};

// Pages with three samples are written as RGB and all others as MinIsBlack, so one-sample 16-bit
// and 1-bit pages are gray.
TiffPageSpec page_in(const Layout& layout, std::uint32_t width, std::uint32_t height,
                     std::uint16_t bits, std::uint16_t spp) {
  TiffPageSpec p;
  p.width = width;
  p.height = height;
  p.bits = bits;
  p.spp = spp;
  p.photometric = spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  p.planar = layout.planar;
  p.rows_per_strip = layout.rows_per_strip;
  p.tile_width = layout.tile_width;
  p.tile_length = layout.tile_length;
  return p;
}

std::ostream& operator<<(std::ostream& os, const Pairing& p) { return os << p.name; }

class CopyPairings : public testing::TestWithParam<Pairing> {};

// Sizes that are not multiples of any tile size used, so edge tiles are clipped on both sides.
TEST_P(CopyPairings, CopyDecodesToTheSourceSamplesInTheFirstPagesLayout) {
  const Pairing& c = GetParam();
  test::TempDir dir;
  const std::string source = dir.file("source.tif");
  const std::string copy = dir.file("copy.tif");
  // The first page is 61 x 45 and the second 53 x 37. Neither size is a multiple of 16 or 32, so
  // every tiling in the table leaves partial edge tiles on both pages.
  ASSERT_TRUE(test::write_tiff(source, {page_in(c.first, 61, 45, c.bits, c.spp),
                                        page_in(c.later, 53, 37, c.bits, c.spp)}));

  PageCopier copier;
  // The page count is given directly as 2 rather than counted from the file.
  ASSERT_EQ(extract_tiff_pages(platform::current(), copier, source, copy, 2, {}),
            Extraction::pages_copied);
  ASSERT_EQ(test::tiff_page_count(copy), 2);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    DecodedPage from;
    DecodedPage to;
    ASSERT_TRUE(test::decode_tiff_page(source, page, &from));
    ASSERT_TRUE(test::decode_tiff_page(copy, page, &to));
    // Both pages, not just the converted one, must come out as PackBits in the first page's tiling
    // and planar configuration.
    EXPECT_EQ(to.compression, COMPRESSION_PACKBITS);
    EXPECT_EQ(to.tiled, c.first.tiled);
    EXPECT_EQ(to.planar, c.first.planar);
    EXPECT_EQ(to.width, from.width);
    EXPECT_EQ(to.height, from.height);
    EXPECT_EQ(to.bits, from.bits);
    EXPECT_EQ(to.spp, from.spp);
    // Decoded samples must match, which shows the routine put every sample of the clipped edges in
    // its place.
    EXPECT_TRUE(to.samples == from.samples) << "samples differ";
  }

  // The table picks the expected routine for the later page (the copier's layout is still the
  // one the file's first page decided).
  TIFF* in = TIFFOpen(source.c_str(), "r");
  ASSERT_NE(in, nullptr);
  ASSERT_TRUE(TIFFSetDirectory(in, 1));
  // The copier's layout after the extraction is the one the first page decided, so asking for the
  // second page's routine reproduces the choice made during the copy. Messages from the picker are
  // dropped.
  EXPECT_TRUE(pick_copy_routine(in, copier.layout(), c.bits, c.spp, [](const std::string&) {}) == c.routine);
  TIFFClose(in);
}

// A routine is either a single function that copies the page by rows or whole strips, or a gather
// step into the page buffer followed by a scatter step out of it; the unused members are null.
constexpr CopyRoutine rows(CopyFn f) { return {f, nullptr, nullptr}; }
constexpr CopyRoutine buffered(GatherStep g, ScatterStep s) { return {nullptr, g, s}; }

// Case names read from the later page's layout to the first page's. For example,
// contig_strips_to_contig_tiles has contig tiles as `first` and contig strips as `later`.
// Identical contiguous strips use copy_whole_strips, while the same strips with other row counts
// go row by row.
INSTANTIATE_TEST_SUITE_P(
    AllSeventeen, CopyPairings,
    testing::Values(
        Pairing{"contig_strips_same_rows", contig_strips(8), contig_strips(8),
                rows(copy_whole_strips)},
        Pairing{"contig_strips_other_rows", contig_strips(8), contig_strips(5),
                rows(copy_rows_contig)},
        Pairing{"contig_strips_to_contig_tiles", contig_tiles(32, 16), contig_strips(7),
                buffered(gather_contig_strips, scatter_contig_tiles)},
        Pairing{"contig_tiles_to_contig_strips", contig_strips(8), contig_tiles(16, 16),
                buffered(gather_contig_tiles, scatter_contig_strips)},
        Pairing{"contig_tiles_to_contig_tiles", contig_tiles(32, 16), contig_tiles(16, 32),
                buffered(gather_contig_tiles, scatter_contig_tiles)},
        Pairing{"contig_strips_to_separate_strips", separate_strips(8), contig_strips(5),
                rows(copy_rows_contig_to_separate)},
        Pairing{"contig_strips_to_separate_tiles", separate_tiles(32, 16), contig_strips(5),
                buffered(gather_contig_strips, scatter_separate_tiles)},
        Pairing{"contig_tiles_to_separate_strips", separate_strips(8), contig_tiles(16, 16),
                buffered(gather_contig_tiles, scatter_separate_strips)},
        Pairing{"contig_tiles_to_separate_tiles", separate_tiles(32, 16), contig_tiles(16, 16),
                buffered(gather_contig_tiles, scatter_separate_tiles)},
        Pairing{"separate_strips_to_contig_strips", contig_strips(8), separate_strips(5),
                rows(copy_rows_separate_to_contig)},
        Pairing{"separate_strips_to_contig_tiles", contig_tiles(32, 16), separate_strips(5),
                buffered(gather_separate_strips, scatter_contig_tiles)},
        Pairing{"separate_tiles_to_contig_strips", contig_strips(8), separate_tiles(16, 16),
                buffered(gather_separate_tiles, scatter_contig_strips)},
        Pairing{"separate_tiles_to_contig_tiles", contig_tiles(32, 16), separate_tiles(16, 32),
                buffered(gather_separate_tiles, scatter_contig_tiles)},
        Pairing{"separate_strips_same_layout", separate_strips(8), separate_strips(5),
                rows(copy_rows_separate)},
        Pairing{"separate_strips_to_separate_tiles", separate_tiles(32, 16), separate_strips(5),
                buffered(gather_separate_strips, scatter_separate_tiles)},
        Pairing{"separate_tiles_to_separate_strips", separate_strips(8), separate_tiles(16, 16),
                buffered(gather_separate_tiles, scatter_separate_strips)},
        Pairing{"separate_tiles_to_separate_tiles", separate_tiles(32, 16), separate_tiles(16, 32),
                buffered(gather_separate_tiles, scatter_separate_tiles)}),
    [](const testing::TestParamInfo<Pairing>& param) { return std::string(param.param.name); });

// Samples wider than a byte, where planes are split and joined sample by sample, and a
// one-sample page whose plane is its whole row.
INSTANTIATE_TEST_SUITE_P(
    WideAndSingleSamples, CopyPairings,
    testing::Values(
        Pairing{"separate_tiles_to_separate_strips_16bit", separate_strips(8),
                separate_tiles(16, 16), buffered(gather_separate_tiles, scatter_separate_strips),
                16, 3},
        Pairing{"separate_strips_to_separate_tiles_16bit", separate_tiles(32, 16),
                separate_strips(5), buffered(gather_separate_strips, scatter_separate_tiles), 16,
                3},
        Pairing{"contig_tiles_to_contig_strips_16bit", contig_strips(8), contig_tiles(16, 16),
                buffered(gather_contig_tiles, scatter_contig_strips), 16, 3},
        Pairing{"contig_to_separate_one_16bit_sample", separate_strips(8), contig_strips(5),
                rows(copy_rows_contig_to_separate), 16, 1},
        Pairing{"separate_to_contig_one_16bit_sample", contig_strips(8), separate_strips(5),
                rows(copy_rows_separate_to_contig), 16, 1},
        Pairing{"bilevel_strips_other_rows", contig_strips(8), contig_strips(5),
                rows(copy_rows_contig), 1, 1}),
    [](const testing::TestParamInfo<Pairing>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tessconv
