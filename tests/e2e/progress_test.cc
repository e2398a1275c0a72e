// The progress lines of a run, captured from standard output with their carriage returns.
#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

// Writes scan.tif from equally sized pages, optionally breaks one of them, runs the converter with
// an optional -mtif selection, and compares standard output byte for byte: banner, one progress
// line per selected page, a closing 100% line, a status line and the final message.
struct ProgressCase {
  std::string name;
  int page_count;
  int broken_page;  // 1-based; 0: none
  std::string mtif;
  // Selected pages count even when they cannot be loaded; the values are the k-th of n truncated,
  // so 3 pages give 33, 66, 100 and 44 pages start at 2 (100/44 is 2.27).
  std::vector<int> percents;  // one progress line per selected page
  bool converted;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class Progress : public ConverterTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(Progress, OneLinePerSelectedPageThenTheFinalLine) {
  const ProgressCase& c = GetParam();
  // One size for every page, since only the console output is checked.
  std::vector<std::pair<int, int>> sizes(static_cast<std::size_t>(c.page_count), {12, 12});
  ASSERT_TRUE(write_sized_tiff(in("scan.tif"), sizes));
  if (c.broken_page != 0) {
    ASSERT_TRUE(break_tiff_page(in("scan.tif"), c.broken_page - 1));
  }
  std::vector<std::string> args = with_folders({});
  if (!c.mtif.empty()) {
    args.push_back("-mtif");
    args.push_back(c.mtif);
  }
  const RunResult r = run(args);

  std::string expected = std::string(kBanner) + "\nBuilding...\n";
  for (int percent : c.percents) expected += progress_line(0, std::to_string(percent) + "%");
  // This extra 100% line follows even when the last page's line already reads 100%.
  expected += progress_line(0, "100%");
  // Counts files, not pages: a selection whose pages all fail to load gives 0.
  expected += status_line(c.converted ? 1 : 0);
  expected += c.converted ? "\nBuilding complete successful!\n"
                          : "\nNo file has been converted to PDF document!\n";
  EXPECT_EQ(r.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Progress,
    ::testing::Values(
        ProgressCase{"one_page", 1, 0, "", {100}, true},
        ProgressCase{"five_pages_first_only", 5, 0, "", {20}, true},
        ProgressCase{"all_with_an_unloadable_page", 3, 2, "all", {33, 66, 100}, true},
        ProgressCase{"unloadable_selection_still_shows_progress", 4, 3, "3, 3", {50, 100},
                     false},
        ProgressCase{"list_of_44_pages", 20, 0, "2-18, 1, 1-20, 10-5",
                     {2,  4,  6,  9,  11, 13, 15, 18, 20, 22, 25, 27, 29, 31, 34,
                      36, 38, 40, 43, 45, 47, 50, 52, 54, 56, 59, 61, 63, 65, 68,
                      70, 72, 75, 77, 79, 81, 84, 86, 88, 90, 93, 95, 97, 100},
                     true}),
    [](const auto& param_info) { return param_info.param.name; });

// With -bs "0" the console shows the banner alone, and the pages are added all the same.
TEST_F(ConverterTest, SilentRunPrintsOnlyTheBanner) {
  ASSERT_TRUE(write_sized_tiff(in("scan.tif"), {{12, 12}, {14, 14}, {16, 16}}));
  const RunResult r = run(with_folders({"-bs", "0", "-mtif", "all"}));
  // No progress, status or closing message follows the banner.
  EXPECT_EQ(r.out, kBanner);
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"scan.tif.pdf"});
  EXPECT_EQ(read_pdf(dest("scan.tif.pdf")).pages.size(), 3u);
}

}  // namespace
}  // namespace tessconv::test
