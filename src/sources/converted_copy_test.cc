/*
 * Checks prepare_converted_copy against copies written on the spot and against a truncated corpus
 * file. Only a readable copy with no more pages than the source is taken, and the page count is
 * only ever lowered.
 */
#include "sources/converted_copy.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffpages_fixture.h"

namespace tessconv {
namespace {

TEST(ConvertedCopy, AcceptsACopyOfAtMostTheSourcesPages) {
  struct Case {
    const char* name;
    int copy_pages;  // -1: not a TIFF file; -2: an empty file; -3: no file at all
    int result;
    std::int32_t page_count;
  };
  // The source always claims 3 pages, so the cases cover an equal, a lower, a higher and an
  // unreadable or absent copy.
  const Case cases[] = {
      {"as many pages", 3, 1, 3},   {"fewer pages", 2, 1, 2},  {"one page", 1, 1, 1},
      {"more pages", 4, 0, 3},      {"not a TIFF", -1, 0, 3},  {"empty file", -2, 0, 3},
      {"missing copy", -3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so the missing-copy case finds no file at all.
    test::TempDir dir;
    const std::string source = dir.file("source.tif");
    const std::string copy = dir.file("copy.tif");
    if (c.copy_pages > 0) {
      ASSERT_TRUE(test::write_tiff(copy, std::vector<test::TiffPageSpec>(
                                             static_cast<std::size_t>(c.copy_pages))));
    } else if (c.copy_pages == -1) {
      // Begins with TIFF byte-order bytes but is no valid TIFF, so it counts zero pages.
      test::write_file(copy, "II* this is not a TIFF file at all");
    } else if (c.copy_pages == -2) {
      test::write_file(copy, "");
    }
    std::string path = source;
    tiff_info info;
    info.page_count = 3;
    // An unrelated field holds a marker value, which shows that the function touches only
    // page_count.
    info.old_jpeg = 2;
    EXPECT_EQ(prepare_converted_copy(&path, copy, &info), c.result);
    EXPECT_EQ(path, c.result == 1 ? copy : source);
    // The count drops to the copy's only in the fewer-pages cases; every refused copy leaves it at
    // 3.
    EXPECT_EQ(info.page_count, c.page_count);
    EXPECT_EQ(info.old_jpeg, 2);
  }
}

// The copy of a file whose third page is cut off holds two pages, and is taken with that count.
TEST(ConvertedCopy, TheShorterCopyOfATruncatedOldJpegFile) {
  TESSCONV_REQUIRE_CORPUS();
  test::ScopedShowStatus quiet("0");
  test::TempDir dir;
  std::string path = test::corpus_dir() + "/ojpeg/ojpeg-truncated-3p.tif";
  const std::string copy = dir.file("copy.tif");
  tiff_info info;
  info.page_count = 0;
  ASSERT_EQ(count_tiff_pages(path, &info), 1);
  ASSERT_EQ(info.page_count, 3);
  // The extraction still reports success although only two pages could be finished.
  ASSERT_EQ(extract_tiff_pages(path, copy, &info, 0), 1);
  EXPECT_EQ(prepare_converted_copy(&path, copy, &info), 1);
  EXPECT_EQ(path, copy);
  EXPECT_EQ(info.page_count, 2);
}

}  // namespace
}  // namespace tessconv
