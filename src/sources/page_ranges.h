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
inline constexpr std::size_t kPageTextMax = 9;  // characters of a page-number text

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

// The selection of the run: set once while the options are parsed, then only `ascending` changes.
extern PageRangeList page_range_list;
// Back to first_page_only with no ranges (the state when -mtif is absent).
void reset_page_range_list();

// Sets page_range_list from the -mtif value: "all" (exactly, with case) selects every page;
// any other text is split at commas and its valid items become the ranges, in the order written.
// 1 when the selection was set; 0 when the text yields no valid range (the list is unchanged).
int parse_page_ranges(const std::string& text);

// Splits `text` at commas into kRangeSlots slots, one item per slot, empty items included. An
// item keeps its first 511 bytes. After 511 items every further item lands in the last slot and
// is not counted. Returns the number of items counted (at most 511).
int split_range_items(const std::string& text, std::vector<std::string>* range_items);

// Turns the first `item_count` items into ranges, skipping every invalid item without a word:
// "7" (one page), "-3" (1 to 3), "5-" (5 to the last page), "2-18" or "10-5" (as written). The
// hyphen's position is taken before spaces are trimmed, so " -3" and "5- " are invalid. A page
// number must be 1 or more and at most 9 characters long. Returns the number of ranges stored.
int parse_range_items(const std::vector<std::string>& range_items, std::vector<PageRange>* ranges,
                      int item_count);

// Drops the spaces (byte 32 only) at both ends. 1, or -1 when nothing was left, in which case
// the text becomes " " so that check_no_spaces rejects it.
int trim_spaces(std::string& text);
// -1 when the text holds a space, else 1.
int check_no_spaces(const std::string& text);
// The decimal value of the text's leading digits; 0 when it does not begin with a digit.
int text_value(const std::string& text);

// The walk of one range over a file of `page_count` pages (at least 1). first_page_only and
// all_pages ignore `range_index`; page_list takes range `range_index` (0 .. range_count - 1),
// each end lowered to page_count when larger. Sets page_range_list.ascending: the caller takes
// first, first + 1, ... while below *stop (ascending) or first, first - 1, ... while above it.
void next_range_page(int* first, int* stop, int page_count, int range_index);

}  // namespace tessconv
