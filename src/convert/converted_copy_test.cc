/*
 * Tests accepted_copy_pages against copies of a three-page source: generated copies of one to four
 * pages, a file that is not a TIFF, an empty file, a missing file, and the real copy of a
 * truncated old-style JPEG file. Each case builds its copy in a fresh temporary folder.
 */
#include "convert/converted_copy.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

TEST(ConvertedCopy, AcceptsACopyOfAtMostTheSourcesPages) {
  struct Case {
    const char* name;
    int copy_pages;  // -1: not a TIFF file; -2: an empty file; -3: no file at all
    std::optional<std::int32_t> accepted;
  };
  // Against a source of three pages, a copy of one to three pages is taken with its own count,
  // while four pages or an unreadable file is refused.
  const Case cases[] = {
      {"as many pages", 3, 3},          {"fewer pages", 2, 2},
      {"one page", 1, 1},               {"more pages", 4, std::nullopt},
      {"not a TIFF", -1, std::nullopt}, {"empty file", -2, std::nullopt},
      {"missing copy", -3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string copy = dir.file("copy.tif");
    if (c.copy_pages > 0) {
      ASSERT_TRUE(test::write_tiff(copy, std::vector<test::TiffPageSpec>(
                                             static_cast<std::size_t>(c.copy_pages))));
    } else if (c.copy_pages == -1) {
      test::write_file(copy, "II* this is not a TIFF file at all");
    } else if (c.copy_pages == -2) {
      test::write_file(copy, "");
    }
    // Case -3 writes nothing, so the copy path does not exist and the open fails first.
    EXPECT_EQ(accepted_copy_pages(platform::current(), copy, 3), c.accepted);
  }
}

// The copy of a file whose third page is cut off holds two pages, and is taken with that count.
TEST(ConvertedCopy, TheShorterCopyOfATruncatedOldJpegFile) {
  TESSCONV_REQUIRE_CORPUS();
  platform::Platform& os = platform::current();
  test::TempDir dir;
  const std::string path = test::corpus_dir() + "/ojpeg/ojpeg-truncated-3p.tif";
  const std::string copy = dir.file("copy.tif");
  const std::optional<TiffPageCount> count = count_tiff_pages(os, path);
  ASSERT_TRUE(count.has_value());
  ASSERT_EQ(count->pages, 3);
  PageCopier copier;
  // Extraction still reports pages copied although the third page cannot be copied, leaving a
  // shorter copy.
  ASSERT_EQ(extract_tiff_pages(os, copier, path, copy, count->pages, {}), Extraction::pages_copied);
  EXPECT_EQ(accepted_copy_pages(os, copy, count->pages), 2);
}

}  // namespace
}  // namespace tessconv
