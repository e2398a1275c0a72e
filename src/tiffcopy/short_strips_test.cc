// Sources are read without being memory-mapped; a strip whose stored bytes are fewer than its
// rows need must still be refused, never filled from whatever follows it in the file.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

TEST(ShortStrips, AreNotCopiedFromBeyondTheirByteCounts) {
  test::TempDir dir;
  // 8 x 4 grey in two strips of two rows (16 bytes each), stored as 10 bytes each: read past its
  // count, the first strip would take the second strip's bytes.
  test::RawPage page;
  page.tags = {test::raw_long(256, {8}),  test::raw_long(257, {4}), test::raw_short(258, {8}),
               test::raw_short(259, {1}), test::raw_short(262, {1}), test::raw_short(277, {1}),
               test::raw_long(278, {2})};
  page.chunks = {std::vector<std::uint8_t>(10, 0x11), std::vector<std::uint8_t>(10, 0x22)};
  const std::string source = dir.file("short.tif");
  test::write_file(source, test::raw_tiff({page, page}));
  platform::Platform& os = platform::current();
  const std::optional<TiffPageCount> count = count_tiff_pages(os, source);
  ASSERT_TRUE(count.has_value());
  PageCopier copier;
  EXPECT_EQ(extract_tiff_pages(os, copier, source, dir.file("copy.tif"), count->pages, {}),
            Extraction::nothing_copied);
}

}  // namespace
}  // namespace tessconv
