// The -mtif page selection: first page only, all pages, or a list of pages and ranges walked in
// the order written, upwards or downwards.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tessconv {

enum class RangeMode { first_page_only, all_pages, page_list };

inline constexpr int kRangeSlots = 512;       // ranges table entries
inline constexpr int kRangeItemsMax = 511;    // items used
inline constexpr std::size_t kRangeItemMax = 511;
inline constexpr std::size_t kPageTextMax = 9;  // digits of a page-number text

struct PageRange {
  std::string first_text;  // as written, trimmed ("05" stays "05"); "1" for an open start
  std::string last_text;   // "165536" for an open end
};

struct PageRangeList {
  RangeMode range_mode = RangeMode::first_page_only;
  int range_count = 0;
  std::vector<PageRange> ranges;  // range_count entries
  int ascending = 1;
};

extern PageRangeList page_range_list;
void reset_page_range_list();

int parse_page_ranges(const std::string& text);
int split_range_items(const std::string& text, std::vector<std::string>* range_items);
int parse_range_items(const std::vector<std::string>& range_items, std::vector<PageRange>* ranges,
                      int item_count);
int trim_spaces(std::string& text);
int check_no_spaces(const std::string& text);
int text_value(const std::string& text);
void next_range_page(int* first, int* stop, int page_count, int range_index);

}  // namespace tessconv
