// -mtif selections on multi-page files whose pages differ in size, so that the sequence of page
// sizes in the PDF tells which TIFF pages went in, in which order.
#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

// Page n of a fixture is (10 + n) by 20 pixels, at 72 dpi: that many points.
PageSize size_of_page(int n) { return {10.0 + n, 20}; }

struct SelectionCase {
  std::string name;
  int page_count;
  int broken_page;        // 1-based page that cannot be loaded; 0: none
  std::string mtif;       // "" : option not given
  std::vector<int> pages;  // expected TIFF pages, in PDF order; empty: no PDF at all
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class PageSelection : public ConverterTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(PageSelection, PdfHoldsTheSelectedPagesInOrder) {
  const SelectionCase& c = GetParam();
  std::vector<std::pair<int, int>> sizes;
  for (int n = 1; n <= c.page_count; ++n) sizes.emplace_back(10 + n, 20);
  ASSERT_TRUE(write_sized_tiff(in("scan.tif"), sizes));
  if (c.broken_page != 0) {
    ASSERT_TRUE(break_tiff_page(in("scan.tif"), c.broken_page - 1));
  }

  std::vector<std::string> args = with_folders({"-ps", "auto"});
  if (!c.mtif.empty()) {
    args.push_back("-mtif");
    args.push_back(c.mtif);
  }
  ASSERT_EQ(run(args).exit_status, 0);
  if (c.pages.empty()) {
    EXPECT_EQ(list_dir(out), std::vector<std::string>{});
    return;
  }
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"scan.tif.pdf"});
  std::vector<PageSize> expected;
  for (int n : c.pages) expected.push_back(size_of_page(n));
  EXPECT_EQ(rounded(read_pdf(dest("scan.tif.pdf")).pages), expected);
}

std::vector<int> span(int from, int to) {
  std::vector<int> pages;
  for (int n = from; from <= to ? n <= to : n >= to; n += from <= to ? 1 : -1) pages.push_back(n);
  return pages;
}

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Selections, PageSelection,
    ::testing::Values(
        SelectionCase{"no_option_takes_page_1", 20, 0, "", {1}},
        SelectionCase{"all", 20, 0, "all", span(1, 20)},
        SelectionCase{"downwards", 5, 0, "3-1", {3, 2, 1}},
        SelectionCase{"ranges_with_repeats", 20, 0, "2-18, 1, 1-20, 10-5",
                      joined({span(2, 18), {1}, span(1, 20), span(10, 5)})},
        SelectionCase{"ranges_beyond_a_short_file", 3, 0, "2-18, 1, 1-20, 10-5",
                      {2, 3, 1, 1, 2, 3, 3}},
        SelectionCase{"open_end", 8, 0, "5-", {5, 6, 7, 8}},
        SelectionCase{"open_start", 8, 0, "-3", {1, 2, 3}},
        SelectionCase{"page_beyond_the_end_is_the_last", 4, 0, "7", {4}},
        SelectionCase{"spaced_open_start_is_dropped", 8, 0, "1, -3", {1}},
        SelectionCase{"all_passes_over_an_unloadable_page", 3, 2, "all", {1, 3}},
        SelectionCase{"unloadable_page_repeated", 3, 2, "2, 3, 2, 1", {3, 1}},
        SelectionCase{"unloadable_last_page", 3, 3, "all", {1, 2}},
        SelectionCase{"only_the_unloadable_page", 3, 2, "2", {}}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::test
