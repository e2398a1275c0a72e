// A page whose samples would exceed the copier's limit is not copied: a small hostile file that
// claims a huge page cannot make the copier decode and write gigabytes.
#include <gtest/gtest.h>

#include "support/fault_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/copy_buffers.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

struct LimitCase {
  std::string name;
  bool normal_first_page;  // a small page before the hostile one
  std::uint32_t width;
  std::uint32_t length;
  std::uint16_t spp;
  Extraction result;
  int pages_in_copy;   // -1: no copy to look at
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class CopyLimit : public testing::TestWithParam<LimitCase>, protected test::CopyFiles {};

TEST_P(CopyLimit, PagesAboveTheLimitAreNotCopied) {
  const LimitCase& c = GetParam();
  if (c.normal_first_page) {
    test::TiffPageSpec page;
    ASSERT_TRUE(test::write_tiff(source_, {page}));
  }
  ASSERT_TRUE(test::append_inflating_page(source_, c.width, c.length, c.spp, 10));
  platform::Platform& os = platform::current();
  const std::optional<TiffPageCount> count = count_tiff_pages(os, source_);
  ASSERT_TRUE(count.has_value());
  ASSERT_EQ(count->pages, c.normal_first_page ? 2 : 1);
  PageCopier copier;
  EXPECT_EQ(extract_tiff_pages(os, copier, source_, copy_, count->pages, {}), c.result);
  if (c.pages_in_copy >= 0) {
    EXPECT_EQ(test::tiff_directory_count(copy_), c.pages_in_copy);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CopyLimit,
    ::testing::Values(
        // 100000 x 100000 x 4 samples: 40 GB from a file of a few kilobytes.
        LimitCase{"hostile_page_alone", false, 100000, 100000, 4, Extraction::nothing_copied, -1},
        LimitCase{"hostile_page_after_a_normal_one", true, 100000, 100000, 4,
                  Extraction::pages_copied, 1},
        // Just above the limit by its length alone.
        LimitCase{"one_row_too_many", false, 16384, kMaxCopiedPageBytes / 16384 / 4 + 1, 4,
                  Extraction::nothing_copied, -1},
        // The same kind of page within the limit is copied whole.
        LimitCase{"within_the_limit", true, 4000, 300, 4, Extraction::pages_copied, 2}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv
