// The -mtif page selection: first page only, all pages, or a list of pages and ranges walked in
// the order written, upwards or downwards.
#pragma once

#include <optional>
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

enum class WalkDirection { ascending, descending };

// The walk of one range over a file: first, first + 1, ... while below `stop` (ascending), or
// first, first - 1, ... while above it (descending). first == stop is an empty walk.
struct PageWalk {
  int first = 1;
  int stop = 1;
  WalkDirection direction = WalkDirection::ascending;

  int step() const { return direction == WalkDirection::ascending ? 1 : -1; }
  bool operator==(const PageWalk&) const = default;
};

// The page selection of a run, a value set once while the options are parsed.
class PageSelection {
 public:
  // The first page only (the selection when -mtif is absent).
  PageSelection() = default;

  // The selection of a -mtif value: "all" (exactly, with case) selects every page; any other
  // text is split at commas and its valid items become the ranges, in the order written.
  // nullopt when the text yields no valid range.
  static std::optional<PageSelection> parse(const std::string& text);

  RangeMode mode() const { return mode_; }
  // The ranges of a page_list, in the order written; empty otherwise.
  const std::vector<PageRange>& ranges() const { return ranges_; }

  // The number of walks the selection makes over a file: one per range of a page_list, else one.
  int walk_count() const {
    return mode_ == RangeMode::page_list ? static_cast<int>(ranges_.size()) : 1;
  }
  // Walk `index` (0 .. walk_count() - 1) over a file of `page_count` pages (at least 1).
  // first_page_only and all_pages ignore `index`; page_list takes range `index`, each end
  // lowered to page_count when larger. An index outside the ranges gives an empty walk.
  PageWalk walk(int index, int page_count) const;

 private:
  RangeMode mode_ = RangeMode::first_page_only;
  std::vector<PageRange> ranges_;
};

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

// Drops the spaces (byte 32 only) at both ends. False when nothing was left, in which case the
// text becomes " " so that has_no_spaces rejects it.
bool trim_spaces(std::string& text);
bool has_no_spaces(const std::string& text);
// The decimal value of the text's leading digits; 0 when it does not begin with a digit.
int text_value(const std::string& text);

}  // namespace tessconv
