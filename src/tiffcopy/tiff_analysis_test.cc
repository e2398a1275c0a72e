// Counting pages, and extracting a file's pages into the PackBits copy: results, progress
// events, and where an extraction stops.

#include "tiffcopy/tiff_analysis.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <utility>
#include <vector>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"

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

// The same page as a reduced-resolution image (NewSubfileType bit 0): an overview, a thumbnail.
test::RawPage reduced(test::RawPage page) {
  page.tags.push_back(test::raw_long(254, {FILETYPE_REDUCEDIMAGE}));
  return page;
}

class TiffAnalysis : public testing::Test {
 protected:
  Extraction extract(const std::string& source, const std::string& copy, std::int32_t pages,
                     const ExtractionProgress& progress = {}) {
    return extract_tiff_pages(os_, copier_, source, copy, pages, progress);
  }

  platform::Platform& os_ = platform::current();
  PageCopier copier_;
  test::TempDir dir_;
  std::string source_ = dir_.file("source.tif");
  std::string copy_ = dir_.file("copy.tif");
};

TEST_F(TiffAnalysis, CountsPagesAndOldStyleJpeg) {
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
    std::int32_t pages;
    bool has_old_jpeg;
  };
  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page(), rgb_page()}));
  const std::string three_pages = test::read_file(source_);
  const Case cases[] = {
      {"three pages", three_pages, true, 3, false},
      {"one old-style JPEG page",
       test::raw_tiff({raw_gray_page(), raw_gray_page(COMPRESSION_OJPEG)}), true, 2, true},
      {"reduced-resolution images are no pages",
       test::raw_tiff({reduced(raw_gray_page()), raw_gray_page(), reduced(raw_gray_page()),
                       raw_gray_page()}),
       true, 2, false},
      {"old-style JPEG in an overview only",
       test::raw_tiff({raw_gray_page(), reduced(raw_gray_page(COMPRESSION_OJPEG))}), true, 1,
       false},
      {"only reduced-resolution images, each a page",
       test::raw_tiff({reduced(raw_gray_page()), reduced(raw_gray_page(COMPRESSION_OJPEG))}),
       true, 2, true},
      {"not a TIFF", "plain text, not an image\n", false, 0, false},
      {"empty file", "", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(source_, c.bytes);
    const std::optional<TiffPageCount> count = count_tiff_pages(os_, source_);
    ASSERT_EQ(count.has_value(), c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(count->pages, c.pages);
    EXPECT_EQ(count->has_old_jpeg, c.has_old_jpeg);
  }
  EXPECT_FALSE(count_tiff_pages(os_, dir_.file("missing.tif")).has_value());
  EXPECT_FALSE(count_tiff_pages(os_, dir_.path()).has_value());
}

TEST_F(TiffAnalysis, ExtractionResults) {
  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page()}));
  EXPECT_EQ(extract(source_, dir_.file("no-folder/copy.tif"), 2), Extraction::copy_not_created);
  EXPECT_EQ(extract(dir_.file("missing.tif"), copy_, 2), Extraction::source_not_opened);
  EXPECT_EQ(extract(source_, copy_, 2), Extraction::pages_copied);
  EXPECT_EQ(test::tiff_page_count(copy_), 2);

  // The copy holds the source's pages: reduced-resolution images stay behind, unless the file
  // has nothing else.
  const std::pair<std::vector<test::RawPage>, int> layouts[] = {
      {{reduced(raw_gray_page()), raw_gray_page(), reduced(raw_gray_page()), raw_gray_page(),
        reduced(raw_gray_page())},
       2},
      {{reduced(raw_gray_page()), reduced(raw_gray_page())}, 2},
  };
  for (const auto& [pages, copied] : layouts) {
    test::write_file(source_, test::raw_tiff(pages));
    EXPECT_EQ(extract(source_, copy_, copied), Extraction::pages_copied);
    EXPECT_EQ(test::tiff_directory_count(copy_), copied);
  }

  // A first page whose pixel data is cut off: nothing is copied.
  std::string cut = test::raw_tiff({raw_gray_page(), raw_gray_page()});
  cut.resize(cut.size() - 40);  // inside page 1's second strip; page 2's data is gone too
  test::write_file(source_, cut);
  EXPECT_EQ(extract(source_, copy_, 2), Extraction::nothing_copied);
}

// A page that cannot be copied ends the extraction; the copy holds exactly the pages finished
// before it, each whole, and nothing of the failed page (libtiff would otherwise write that
// page's directory when the copy is closed, and the copy would count it as a page).
TEST_F(TiffAnalysis, APageThatFailsIsLeftOutOfTheCopy) {
  std::string bytes = test::raw_tiff({raw_gray_page(), raw_gray_page(), raw_gray_page()});
  bytes.resize(bytes.size() - 10);  // page 3's second strip is short
  test::write_file(source_, bytes);
  ASSERT_EQ(extract(source_, copy_, 3), Extraction::pages_copied);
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
  testing::internal::CaptureStderr();
  const Extraction result = extract(source_, copy_, 4);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, Extraction::pages_copied);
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

// The shares are taken of the page count the caller gives; a copy that stops early never
// reports 100 and still reports its end.
TEST_F(TiffAnalysis, ProgressEventsOfACopy) {
  using Events = std::vector<std::pair<ExtractionEvent, long long>>;
  constexpr ExtractionEvent copied = ExtractionEvent::page_copied;
  constexpr ExtractionEvent finished = ExtractionEvent::finished;
  Events events;
  const ExtractionProgress record = [&events](ExtractionEvent event, long long percent) {
    events.emplace_back(event, percent);
  };

  ASSERT_TRUE(test::write_tiff(source_, {rgb_page(), rgb_page(), rgb_page()}));
  ASSERT_EQ(extract(source_, copy_, 3, record), Extraction::pages_copied);
  EXPECT_EQ(events, (Events{{copied, 33}, {copied, 66}, {copied, 100}, {copied, 100},
                            {finished, 0}}));

  events.clear();
  ASSERT_EQ(extract(source_, copy_, 4, record), Extraction::pages_copied);
  EXPECT_EQ(events, (Events{{copied, 25}, {copied, 50}, {copied, 75}, {copied, 100},
                            {finished, 0}}));

  std::string bytes = test::raw_tiff({raw_gray_page(), raw_gray_page(), raw_gray_page()});
  bytes.resize(bytes.size() - 10);  // page 3 cannot be copied
  test::write_file(source_, bytes);
  events.clear();
  ASSERT_EQ(extract(source_, copy_, 3, record), Extraction::pages_copied);
  EXPECT_EQ(events, (Events{{copied, 33}, {copied, 66}, {finished, 0}}));

  // Neither file opened: nothing is reported.
  events.clear();
  EXPECT_EQ(extract(dir_.file("missing.tif"), copy_, 3, record), Extraction::source_not_opened);
  EXPECT_EQ(extract(source_, dir_.file("no-folder/copy.tif"), 3, record),
            Extraction::copy_not_created);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tessconv
