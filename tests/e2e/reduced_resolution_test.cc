// Reduced-resolution images (NewSubfileType bit 0: the overviews of a pyramid, thumbnails) are no
// pages: page numbers count the full-resolution images only, in the page count, the page loader
// and the old-style JPEG copy alike.
#include <tiffio.h>

#include <utility>

#include "e2e/converter_fixture.h"
#include "support/tiff_fixture.h"

namespace tessconv::test {
namespace {

const PageSize kStepChart{998.4, 208.8};  // the corpus's old-style JPEG page, at 300 dpi

struct ReducedImagesCase {
  std::string name;
  // A multi-page old-style JPEG file of the corpus the images are appended to; "" for none.
  std::string old_jpeg_file;
  std::vector<std::pair<std::uint32_t, bool>> images;  // width (20 rows each), reduced or not
  std::string pages;                                   // -mtif
  std::vector<PageSize> expected;                      // -ps auto: each page its image's size
};
void PrintTo(const ReducedImagesCase& c, std::ostream* os) { *os << c.name; }

class ReducedImages : public ConverterTest,
                      public ::testing::WithParamInterface<ReducedImagesCase> {};

TEST_P(ReducedImages, AreNoPages) {
  const ReducedImagesCase& c = GetParam();
  const std::string source = in("scan.tif");
  std::vector<TiffPageSpec> images;
  for (const auto& [width, reduced] : c.images) {
    images.push_back(with(tiff_page(width, 20, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                          [reduced = reduced](TiffPageSpec& s) {
                            if (reduced) {
                              s.extra_tags = [](TIFF* tif) {
                                TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
                              };
                            }
                          }));
  }
  if (c.old_jpeg_file.empty()) {
    ASSERT_TRUE(write_tiff(source, images));
  } else {
    TESSCONV_REQUIRE_CORPUS();
    write_file(source, read_file(corpus_dir() + "/ojpeg/" + c.old_jpeg_file));
    ASSERT_TRUE(append_tiff(source, images));
  }
  const RunResult r = run(with_folders({"-mtif", c.pages, "-ps", "auto"}));
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"scan.tif.pdf"}) << r.out;
  EXPECT_EQ(rounded(read_pdf(dest("scan.tif.pdf")).pages), c.expected);
  if (!c.old_jpeg_file.empty()) {
    // The pages came from the copy.
    EXPECT_NE(r.out.find("\tAnalyzing Current Tiff File: "), std::string::npos) << r.out;
    EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReducedImages,
    ::testing::Values(
        ReducedImagesCase{"overviews_after_the_page", "", {{60, false}, {30, true}, {15, true}},
                          "all", {{60, 20}}},
        ReducedImagesCase{"thumbnail_first", "", {{10, true}, {60, false}, {70, false}}, "all",
                          {{60, 20}, {70, 20}}},
        ReducedImagesCase{"page_numbers_skip_them",
                          "",
                          {{60, false}, {30, true}, {70, false}, {35, true}, {80, false}},
                          "2, 3-1",
                          {{70, 20}, {80, 20}, {70, 20}, {60, 20}}},
        // Nothing else to show: each image is a page.
        ReducedImagesCase{"only_reduced_images", "", {{10, true}, {12, true}}, "all",
                          {{10, 20}, {12, 20}}},
        ReducedImagesCase{"in_a_file_that_is_copied",
                          "ojpeg-two-ojpeg-2p.tif",
                          {{30, true}, {60, false}, {15, true}},
                          "all",
                          {kStepChart, kStepChart, {60, 20}}}),
    [](const auto& param_info) { return param_info.param.name; });

// A pyramid of the corpus: one page (278 x 374 at a resolution just under 72 dpi) and four
// overviews, one PDF page.
TEST_F(ConverterTest, APyramidIsOnePage) {
  TESSCONV_REQUIRE_CORPUS();
  const std::string name = "tiff_strip_planar_raw_with_overviews.tif";
  const RunResult r = run({"-sd", corpus_dir() + "/real", "-sf", name, "-dd", out, "-mtif", "all",
                           "-ps", "auto"});
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{name + ".pdf"});
  EXPECT_EQ(rounded(read_pdf(dest(name + ".pdf")).pages), (std::vector<PageSize>{{278.1, 374.1}}));
}

}  // namespace
}  // namespace tessconv::test
