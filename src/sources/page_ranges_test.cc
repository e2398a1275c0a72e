/*
 * Tests the -mtif page selection end to end. Texts are parsed into page_range_list, then walked
 * range by range through next_range_page, and the resulting page sequences are compared with the
 * expected ones. Further tests pin down rejected texts, the 511-item cap, the splitting of items
 * and the trim and value helpers. Each test resets the shared global selection first, since the
 * parser writes into it.
 */
#include "sources/page_ranges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessconv {
namespace {

// The pages a TIFF file of `page_count` pages yields, walked the way the page builder walks
// them: one call per range, then upwards while below the stop page or downwards while above it.
std::vector<int> selected_pages(int page_count) {
  std::vector<int> pages;
  const bool list = page_range_list.range_mode == RangeMode::page_list;
  const int calls = list ? page_range_list.range_count : 1;
  for (int i = 0; i < calls; ++i) {
    int first = 0;
    int stop = 0;
    // -1 is passed outside list mode, where the index is ignored; ascending is read after the call
    // because next_range_page sets it anew for each range.
    next_range_page(&first, &stop, page_count, list ? i : -1);
    if (page_range_list.ascending) {
      // stop lies one past the last page in the walking direction, so 2-4 arrives as first 2, stop
      // 5 and yields 2, 3, 4.
      for (int p = first; p < stop; ++p) pages.push_back(p);
    } else {
      for (int p = first; p > stop; --p) pages.push_back(p);
    }
  }
  return pages;
}

std::vector<int> span(int from, int to) {
  std::vector<int> pages;
  // Inclusive at both ends, and walks downwards when from is larger: span(10, 5) is 10, 9, 8, 7,
  // 6, 5.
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

class PageWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(PageWalk, YieldsThePagesInTheWrittenOrder) {
  const WalkCase& c = GetParam();
  reset_page_range_list();
  if (c.text) {
    ASSERT_EQ(parse_page_ranges(*c.text), 1) << *c.text;
  }
  EXPECT_EQ(selected_pages(c.page_count), c.pages) << c.text.value_or("(no -mtif)");
  // Every call recomputes its range from the table: a second walk gives the same pages.
  EXPECT_EQ(selected_pages(c.page_count), c.pages);
}

// With 3 pages, "2-18, 1, 1-20, 10-5" yields 2, 3 (18 lowered to 3), 1, then 1, 2, 3, then 3
// alone, since both ends of 10-5 are lowered to 3. "1, -3" keeps only page 1 because its second
// item is " -3", whose hyphen is not first before trimming. "3\b" counts as 3 because only spaces
// are trimmed and the value reads leading digits.
INSTANTIATE_TEST_SUITE_P(
    Examples, PageWalk,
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

// Texts are stored as written after trimming: "05" keeps its zero, the open end of "5-" becomes
// "165536", the open start of "-3" becomes "1", and "2 - 4" loses the spaces around its numbers.
TEST(PageRanges, StoresThePageTextsAsWrittenAndTheOpenEnds) {
  reset_page_range_list();
  ASSERT_EQ(parse_page_ranges("05, 5-,-3, 2 - 4"), 1);
  ASSERT_EQ(page_range_list.range_count, 4);
  const auto& r = page_range_list.ranges;
  EXPECT_EQ(r[0].first_text, "05");
  EXPECT_EQ(r[0].last_text, "05");
  EXPECT_EQ(r[1].first_text, "5");
  EXPECT_EQ(r[1].last_text, "165536");
  EXPECT_EQ(r[2].first_text, "1");
  EXPECT_EQ(r[2].last_text, "3");
  EXPECT_EQ(r[3].first_text, "2");
  EXPECT_EQ(r[3].last_text, "4");
  EXPECT_EQ(page_range_list.range_mode, RangeMode::page_list);
}

TEST(PageRanges, RejectsTextsWithoutAValidRangeAndKeepsTheSelection) {
  // Each text breaks a different rule: zero values, a lone or second hyphen, empty or all-space
  // items, inner spaces, a hyphen moved by spaces, the wrong case of all, ten-character numbers,
  // and a text with no leading digit.
  const char* const rejected[] = {
      "0",  "-",  "1-2-3", ",,,", "   ", "1 2", "", " -3", "5- ", "-0", "0-4",
      "ALL", "0000000001",  // a page number must fit 9 characters
      "1-0000000002", "\b",
  };
  for (const char* text : rejected) {
    reset_page_range_list();
    EXPECT_EQ(parse_page_ranges(text), 0) << "'" << text << "'";
    EXPECT_EQ(page_range_list.range_mode, RangeMode::first_page_only) << text;
    // A rejected text leaves the default selection, which walks page 1 only.
    EXPECT_EQ(selected_pages(10), std::vector<int>{1}) << text;
  }
}

TEST(PageRanges, UsesTheFirst511ItemsAndSendsTheRestToTheLastSlot) {
  std::string text;
  // The text is "1,2,...,600", and only its first 511 items are counted.
  for (int i = 1; i <= 600; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  std::vector<std::string> items;
  EXPECT_EQ(split_range_items(text, &items), 511);
  ASSERT_EQ(items.size(), 512u);
  EXPECT_EQ(items[510], "511");
  EXPECT_EQ(items[511], "600");  // every later item overwrote the one before

  std::string ones = "1";
  for (int i = 1; i < 600; ++i) ones += ",1";
  reset_page_range_list();
  ASSERT_EQ(parse_page_ranges(ones), 1);
  EXPECT_EQ(page_range_list.range_count, 511);
  // All 511 ranges are the single page 1, so the walk over 3 pages yields page 1 511 times.
  EXPECT_EQ(selected_pages(3), std::vector<int>(511, 1));
}

TEST(PageRanges, SplitKeepsEmptyItemsAndCutsLongOnes) {
  std::vector<std::string> items;
  ASSERT_EQ(split_range_items(",a,", &items), 3);
  EXPECT_EQ(items[0], "");
  EXPECT_EQ(items[1], "a");
  EXPECT_EQ(items[2], "");

  // The item is cut to 511 bytes before it is checked: the "2" after the spaces is lost, and
  // what is left is the single page 1.
  const std::string long_item = "1" + std::string(600, ' ') + "2";
  // The whole text is one item, since it holds no comma.
  ASSERT_EQ(split_range_items(long_item, &items), 1);
  EXPECT_EQ(items[0].size(), 511u);
  reset_page_range_list();
  ASSERT_EQ(parse_page_ranges(long_item), 1);
  EXPECT_EQ(selected_pages(4), std::vector<int>{1});
}

TEST(PageRanges, TrimAndValueHelpers) {
  struct TrimCase {
    std::string in;
    int result;
    std::string out;
  };
  // "\t1" is untouched because only byte 32 counts as a space; an all-space or empty text reports
  // -1 and becomes a single space.
  const TrimCase trims[] = {{"  12 ", 1, "12"}, {"1 2", 1, "1 2"}, {"   ", -1, " "},
                            {"", -1, " "},      {"\t1", 1, "\t1"}};
  for (const TrimCase& t : trims) {
    std::string text = t.in;
    EXPECT_EQ(trim_spaces(text), t.result) << "'" << t.in << "'";
    EXPECT_EQ(text, t.out);
  }
  EXPECT_EQ(check_no_spaces("12"), 1);
  EXPECT_EQ(check_no_spaces("1 2"), -1);
  EXPECT_EQ(text_value("05"), 5);
  EXPECT_EQ(text_value("12ab"), 12);
  EXPECT_EQ(text_value("ab12"), 0);
  EXPECT_EQ(text_value(""), 0);
  EXPECT_EQ(text_value("165536"), 165536);
  // The largest nine-character number still fits an int.
  EXPECT_EQ(text_value("999999999"), 999999999);
}

}  // namespace
}  // namespace tessconv
