/*
 * Checks page selection by turning each selection into the list of pages it yields and comparing
 * that list, then checks the stored range texts, the walk values, the rejected texts, the 511-item
 * limit and the split, trim and value helpers on their own. selected_pages plays every walk of a
 * selection in order. parsed records a failure when a text does not parse. The parameterised cases
 * pair a -mtif text (or none) and a page count with the pages expected.
 */
#include "convert/page_ranges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessconv {
namespace {

// The pages a TIFF file of `page_count` pages yields, walked the way the page builder walks
// them: one walk per range, upwards while below the stop page or downwards while above it.
std::vector<int> selected_pages(const PageSelection& selection, int page_count) {
  std::vector<int> pages;
  // walk_count is 1 for first_page_only and all_pages, so only walk 0 is asked for there; a
  // page_list gets one walk per stored range.
  for (int i = 0; i < selection.walk_count(); ++i) {
    const PageWalk walk = selection.walk(i, page_count);
    if (walk.direction == WalkDirection::ascending) {
      for (int p = walk.first; p < walk.stop; ++p) pages.push_back(p);
    } else {
      // A descending walk stops above `stop`: "10-5" gives the walk {10, 4}, which yields 10, 9,
      // 8, 7, 6, 5.
      for (int p = walk.first; p > walk.stop; --p) pages.push_back(p);
    }
  }
  return pages;
}

// On failure the default selection (first page only) is returned, so the test goes on and reports
// its own mismatch as well.
PageSelection parsed(const std::string& text) {
  std::optional<PageSelection> selection = PageSelection::parse(text);
  EXPECT_TRUE(selection.has_value()) << text;
  return selection.value_or(PageSelection{});
}

// Both ends are included and the count runs down when from > to: span(10, 5) is 10, 9, 8, 7, 6, 5.
std::vector<int> span(int from, int to) {
  std::vector<int> pages;
  for (int p = from; from <= to ? p <= to : p >= to; p += from <= to ? 1 : -1) pages.push_back(p);
  return pages;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct WalkCase {
  std::optional<std::string> text;  // nullopt: no -mtif
  int page_count;
  std::vector<int> pages;
};

class SelectedPages : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SelectedPages, YieldsThePagesInTheWrittenOrder) {
  const WalkCase& c = GetParam();
  const PageSelection selection = c.text ? parsed(*c.text) : PageSelection{};
  EXPECT_EQ(selected_pages(selection, c.page_count), c.pages) << c.text.value_or("(no -mtif)");
  // Every walk is computed afresh from the ranges: a second walk gives the same pages.
  EXPECT_EQ(selected_pages(selection, c.page_count), c.pages);
}

// With 3 pages, "2-18, 1, 1-20, 10-5" lowers 18 to 3 (2, 3), keeps 1, lowers 20 to 3 (1, 2, 3),
// and lowers both 10 and 5 to 3, which gives the ascending walk {3, 4} and so page 3. "8-3" over 5
// pages becomes {5, 2, descending}: 5, 4, 3. In "1, -3" the second item is " -3": its hyphen is at
// position 1, and the empty first part fails.
INSTANTIATE_TEST_SUITE_P(
    Examples, SelectedPages,
    ::testing::Values(
        WalkCase{std::nullopt, 20, {1}}, WalkCase{"all", 20, span(1, 20)},
        WalkCase{"all", 1, {1}},
        WalkCase{"2-18, 1, 1-20, 10-5", 20, concat({span(2, 18), {1}, span(1, 20), span(10, 5)})},
        WalkCase{"2-18, 1, 1-20, 10-5", 3, {2, 3, 1, 1, 2, 3, 3}},
        WalkCase{"5-", 8, span(5, 8)}, WalkCase{"-3", 8, span(1, 3)}, WalkCase{"7", 4, {4}},
        WalkCase{"1, -3", 8, {1}}, WalkCase{"2 - 4", 8, {2, 3, 4}}, WalkCase{"05", 8, {5}},
        WalkCase{"3, 0", 8, {3}}, WalkCase{"8-3", 5, {5, 4, 3}}, WalkCase{"9-12", 5, {5}},
        WalkCase{"  6  ", 8, {6}}, WalkCase{"1-1", 8, {1}}, WalkCase{"-3 ", 8, span(1, 3)},
        WalkCase{"1,,2", 8, {1, 2}}, WalkCase{"000000004", 8, {4}},
        WalkCase{"3\b", 8, {3}}));

TEST(PageRanges, StoresThePageTextsAsWrittenAndTheOpenEnds) {
  // Items after the first keep their leading space: " 5-" has its hyphen last, so its first part "
  // 5" is trimmed to "5" and the end is the open-end text.
  const PageSelection selection = parsed("05, 5-,-3, 2 - 4");
  ASSERT_EQ(selection.ranges().size(), 4u);
  EXPECT_EQ(selection.walk_count(), 4);
  const auto& r = selection.ranges();
  EXPECT_EQ(r[0].first_text, "05");
  EXPECT_EQ(r[0].last_text, "05");
  EXPECT_EQ(r[1].first_text, "5");
  EXPECT_EQ(r[1].last_text, "165536");
  EXPECT_EQ(r[2].first_text, "1");
  EXPECT_EQ(r[2].last_text, "3");
  EXPECT_EQ(r[3].first_text, "2");
  EXPECT_EQ(r[3].last_text, "4");
  EXPECT_EQ(selection.mode(), RangeMode::page_list);
}

TEST(PageRanges, WalksCarryTheirDirection) {
  // At 7 pages, "9" is lowered to {7, 8}, "1-" lowers its open end 165536 to 7 and gives {1, 8},
  // and "6-3" gives {6, 2}, which walks down to 3.
  const PageSelection selection = parsed("2-4, 6-3, 9, 1-");
  const PageWalk walks[] = {{2, 5, WalkDirection::ascending},
                            {6, 2, WalkDirection::descending},
                            {7, 8, WalkDirection::ascending},
                            {1, 8, WalkDirection::ascending}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(selection.walk(i, 7), walks[i]) << i;
  EXPECT_EQ(walks[1].step(), -1);
  // Outside the ranges: an empty walk.
  EXPECT_EQ(selection.walk(4, 7), (PageWalk{1, 1, WalkDirection::ascending}));
  EXPECT_EQ(selection.walk(-1, 7), (PageWalk{1, 1, WalkDirection::ascending}));

  EXPECT_EQ(PageSelection{}.walk_count(), 1);
  EXPECT_EQ(PageSelection{}.walk(0, 7), (PageWalk{1, 2, WalkDirection::ascending}));
  const PageSelection all = parsed("all");
  EXPECT_EQ(all.mode(), RangeMode::all_pages);
  EXPECT_EQ(all.walk_count(), 1);
  EXPECT_TRUE(all.ranges().empty());
  EXPECT_EQ(all.walk(0, 7), (PageWalk{1, 8, WalkDirection::ascending}));
}

TEST(PageRanges, RejectsTextsWithoutAValidRangeAndKeepsTheSelection) {
  // "5- " has its hyphen before the last byte, so its last part " " is checked and fails.
  // "1-0000000002" has a 10-character end. "\b" and "ALL" have no leading digit, so their value is
  // 0.
  const char* const rejected[] = {
      "0",  "-",  "1-2-3", ",,,", "   ", "1 2", "", " -3", "5- ", "-0", "0-4",
      "ALL", "0000000001",  // a page number must fit 9 characters
      "1-0000000002", "\b",
  };
  for (const char* text : rejected) {
    EXPECT_FALSE(PageSelection::parse(text).has_value()) << "'" << text << "'";
  }
}

TEST(PageRanges, UsesTheFirst511ItemsAndSendsTheRestToTheLastSlot) {
  std::string text;
  // 600 items: items 1 to 511 fill slots 0 to 510, and items 512 to 600 each overwrite slot 511,
  // so it ends up holding "600".
  for (int i = 1; i <= 600; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  std::vector<std::string> items;
  EXPECT_EQ(split_range_items(text, &items), 511);
  ASSERT_EQ(items.size(), 512u);
  EXPECT_EQ(items[510], "511");
  EXPECT_EQ(items[511], "600");  // every later item overwrote the one before

  std::string ones = "1";
  for (int i = 1; i < 600; ++i) ones += ",1";
  // Duplicate ranges are kept: 600 items of "1" give 511 walks of page 1.
  const PageSelection selection = parsed(ones);
  EXPECT_EQ(selection.ranges().size(), 511u);
  EXPECT_EQ(selected_pages(selection, 3), std::vector<int>(511, 1));
}

TEST(PageRanges, SplitKeepsEmptyItemsAndCutsLongOnes) {
  std::vector<std::string> items;
  // The split keeps empty items; the parse skips them later, as the "1,,2" case shows.
  ASSERT_EQ(split_range_items(",a,", &items), 3);
  EXPECT_EQ(items[0], "");
  EXPECT_EQ(items[1], "a");
  EXPECT_EQ(items[2], "");

  // The item is cut to 511 bytes before it is checked: the "2" after the spaces is lost, and
  // what is left is the single page 1.
  const std::string long_item = "1" + std::string(600, ' ') + "2";
  ASSERT_EQ(split_range_items(long_item, &items), 1);
  EXPECT_EQ(items[0].size(), 511u);
  EXPECT_EQ(selected_pages(parsed(long_item), 4), std::vector<int>{1});
}

TEST(PageRanges, TrimAndValueHelpers) {
  struct TrimCase {
    std::string in;
    bool result;
    std::string out;
  };
  // Only byte 32 is trimmed: a tab stays. Text that is empty or all spaces becomes " " and the
  // result is false.
  const TrimCase trims[] = {{"  12 ", true, "12"}, {"1 2", true, "1 2"}, {"   ", false, " "},
                            {"", false, " "},      {"\t1", true, "\t1"}};
  for (const TrimCase& t : trims) {
    std::string text = t.in;
    EXPECT_EQ(trim_spaces(text), t.result) << "'" << t.in << "'";
    EXPECT_EQ(text, t.out);
  }
  EXPECT_TRUE(has_no_spaces("12"));
  EXPECT_FALSE(has_no_spaces("1 2"));
  EXPECT_EQ(text_value("05"), 5);
  EXPECT_EQ(text_value("12ab"), 12);
  EXPECT_EQ(text_value("ab12"), 0);
  EXPECT_EQ(text_value(""), 0);
  EXPECT_EQ(text_value("165536"), 165536);
  EXPECT_EQ(text_value("999999999"), 999999999);
}

}  // namespace
}  // namespace tessconv
