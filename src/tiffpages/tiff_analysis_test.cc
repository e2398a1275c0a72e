// Counting pages, and extracting a file's pages into the PackBits copy: results, progress
// lines, and where an extraction stops.

#include "tiffpages/tiff_analysis.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffpages_fixture.h"

namespace tessconv {
namespace {

using test::TiffPageSpec;

TiffPageSpec rgb_page(std::uint16_t planar = PLANARCONFIG_CONTIG, std::uint16_t bits = 8) {
  TiffPageSpec p;
  p.width = 23;
  p.height = 17;
  p.spp = 3;
  p.bits = bits;
  p.photometric = PHOTOMETRIC_RGB;
  p.planar = planar;
  p.rows_per_strip = 6;
  return p;
}

// A small page of raw gray samples; `compression` is only written, the data stays as given.
test::RawPage raw_gray_page(std::uint16_t compression = COMPRESSION_NONE) {
  test::RawPage page;
  page.tags = {test::raw_long(256, {8}),  test::raw_long(257, {4}),
               test::raw_short(258, {8}), test::raw_short(259, {compression}),
               test::raw_short(262, {PHOTOMETRIC_MINISBLACK}),
               test::raw_short(277, {1}), test::raw_long(278, {2})};
  for (int strip = 0; strip < 2; ++strip) {
    std::vector<std::uint8_t> data(16);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 9 + strip);
    page.chunks.push_back(data);
  }
  return page;
}

class TiffAnalysis : public testing::Test {
 protected:
  test::ScopedShowStatus quiet_{"0"};
  test::TempDir dir_;
  std::string source_ = dir_.file("source.tif");
  std::string copy_ = dir_.file("copy.tif");
};

TEST_F(TiffAnalysis, CountsPagesAndOldStyleJpeg) {
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t start_count;
    int result;
    std::int32_t page_count;
    std::int32_t old_jpeg;
  };
  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page(), rgb_page()}));
  const std::string three_pages = test::read_file(source_);
  const Case cases[] = {
      {"three pages", three_pages, 0, 1, 3, 1},
      {"added to the count held", three_pages, 2, 1, 5, 1},
      {"one old-style JPEG page",
       test::raw_tiff({raw_gray_page(), raw_gray_page(COMPRESSION_OJPEG)}), 0, 1, 2, 2},
      {"not a TIFF", "plain text, not an image\n", 4, 0, 4, -1},
      {"empty file", "", 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(source_, c.bytes);
    tiff_info info;
    info.page_count = c.start_count;
    EXPECT_EQ(count_tiff_pages(source_, &info), c.result);
    EXPECT_EQ(info.page_count, c.start_count == 4 ? 4 : c.page_count);
    EXPECT_EQ(info.old_jpeg, c.old_jpeg);
  }
  tiff_info missing;
  EXPECT_EQ(count_tiff_pages(dir_.file("missing.tif"), &missing), 0);
  EXPECT_EQ(missing.old_jpeg, -1);
}

TEST_F(TiffAnalysis, ExtractionResults) {
  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page()}));
  tiff_info info;
  info.page_count = 2;
  EXPECT_EQ(extract_tiff_pages(source_, dir_.file("no-folder/copy.tif"), &info, 0), -2);
  EXPECT_EQ(extract_tiff_pages(dir_.file("missing.tif"), copy_, &info, 0), -3);
  EXPECT_EQ(extract_tiff_pages(source_, copy_, &info, 0), 1);
  EXPECT_EQ(test::tiff_page_count(copy_), 2);

  // A first page whose pixel data is cut off: nothing is copied.
  std::string cut = test::raw_tiff({raw_gray_page(), raw_gray_page()});
  cut.resize(cut.size() - 40);  // inside page 1's second strip; page 2's data is gone too
  test::write_file(source_, cut);
  EXPECT_EQ(extract_tiff_pages(source_, copy_, &info, 0), 0);
}

// A page that cannot be copied ends the extraction; the copy holds exactly the pages finished
// before it, each whole, and nothing of the failed page (libtiff would otherwise write that
// page's directory when the copy is closed, and the copy would count it as a page).
TEST_F(TiffAnalysis, APageThatFailsIsLeftOutOfTheCopy) {
  std::string bytes = test::raw_tiff({raw_gray_page(), raw_gray_page(), raw_gray_page()});
  bytes.resize(bytes.size() - 10);  // page 3's second strip is short
  test::write_file(source_, bytes);
  tiff_info info;
  info.page_count = 3;
  ASSERT_EQ(extract_tiff_pages(source_, copy_, &info, 0), 1);
  ASSERT_EQ(test::tiff_directory_count(copy_), 2);
  for (int page = 0; page < 2; ++page) {
    test::DecodedPage from;
    test::DecodedPage to;
    ASSERT_TRUE(test::decode_tiff_page(source_, page, &from));
    ASSERT_TRUE(test::decode_tiff_page(copy_, page, &to));
    EXPECT_TRUE(to.samples == from.samples);
  }
}

TEST_F(TiffAnalysis, SixteenBitPlanesAfterAContiguousFirstPageStopTheExtraction) {
  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page(PLANARCONFIG_SEPARATE),
                                         rgb_page(PLANARCONFIG_SEPARATE, 16), rgb_page()}));
  tiff_info info;
  info.page_count = 4;
  testing::internal::CaptureStderr();
  const int result = extract_tiff_pages(source_, copy_, &info, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(err, source_ + ": Cannot handle different planar configuration w/ bits/sample != 8\n");
  // Page 2 (8-bit planes) was joined into contiguous rows; the copy ends before page 3.
  ASSERT_EQ(test::tiff_directory_count(copy_), 2);
  test::DecodedPage from;
  test::DecodedPage to;
  ASSERT_TRUE(test::decode_tiff_page(source_, 1, &from));
  ASSERT_TRUE(test::decode_tiff_page(copy_, 1, &to));
  EXPECT_EQ(to.planar, PLANARCONFIG_CONTIG);
  EXPECT_TRUE(to.samples == from.samples);
}

TEST_F(TiffAnalysis, ProgressLinesOfAThreePageCopy) {
  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page(), rgb_page()}));
  tiff_info info;
  info.page_count = 3;
  {
    test::ScopedShowStatus shown("1");
    testing::internal::CaptureStdout();
    ASSERT_EQ(extract_tiff_pages(source_, copy_, &info, 7), 1);
    const std::string line = "Total File(s) Converted: 7\tAnalyzing Current Tiff File: ";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              line + "33%        \r" + line + "66%        \r" + line + "100%        \r" + line +
                  "100%        \r" +
                  "Total File(s) Converted: 7\tCurrent Tiff Page(s) Converted: 0%        \r");
  }
  testing::internal::CaptureStdout();
  ASSERT_EQ(extract_tiff_pages(source_, copy_, &info, 7), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tessconv
