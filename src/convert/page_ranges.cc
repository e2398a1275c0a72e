#include "convert/page_ranges.h"

#include <climits>

namespace tessconv {

namespace {

// The text an open end stands for: larger than any page count, lowered to the last page when a
// range is produced.
constexpr const char* kOpenEndText = "165536";
constexpr const char* kOpenStartText = "1";

// Trims `part` and checks it as one page number: no inner space, a value of at least 1, and a
// text that fits the 9 characters of a page-number field. The trimmed text is left in `part`.
bool valid_page_text(std::string& part) {
  trim_spaces(part);
  if (!has_no_spaces(part)) return false;
  if (part.size() > kPageTextMax) return false;
  return text_value(part) > 0;
}

}  // namespace

std::optional<PageSelection> PageSelection::parse(const std::string& text) {
  PageSelection selection;
  if (text == "all") {
    selection.mode_ = RangeMode::all_pages;
    return selection;
  }
  std::vector<std::string> range_items;
  const int item_count = split_range_items(text, &range_items);
  if (parse_range_items(range_items, &selection.ranges_, item_count) == 0) return std::nullopt;
  selection.mode_ = RangeMode::page_list;
  return selection;
}

PageWalk PageSelection::walk(int index, int page_count) const {
  switch (mode_) {
    case RangeMode::first_page_only:
      return {1, 2, WalkDirection::ascending};
    case RangeMode::all_pages:
      return {1, page_count + 1, WalkDirection::ascending};
    case RangeMode::page_list:
      break;
  }
  if (index < 0 || index >= static_cast<int>(ranges_.size())) return {};  // an empty walk
  const PageRange& range = ranges_[static_cast<std::size_t>(index)];
  int a = text_value(range.first_text);
  int b = text_value(range.last_text);
  if (a > page_count) a = page_count;
  if (b > page_count) b = page_count;
  if (a <= b) return {a, b + 1, WalkDirection::ascending};
  return {a, b - 1, WalkDirection::descending};
}

int split_range_items(const std::string& text, std::vector<std::string>* range_items) {
  // Slots 0..510 take the counted items; the last slot takes every item after them, each
  // overwriting the one before, and is never counted.
  range_items->assign(kRangeSlots, std::string());
  int count = 0;
  std::string item;
  auto store = [&] {
    if (count < kRangeItemsMax) {
      (*range_items)[static_cast<std::size_t>(count)] = item;
      ++count;
    } else {
      (*range_items)[kRangeSlots - 1] = item;
    }
    item.clear();
  };
  for (const char c : text) {
    if (c == ',') {
      store();
    } else if (item.size() < kRangeItemMax) {
      item.push_back(c);
    }
  }
  store();
  return count;
}

int parse_range_items(const std::vector<std::string>& range_items, std::vector<PageRange>* ranges,
                      int item_count) {
  ranges->clear();
  for (int i = 0; i < item_count && i < static_cast<int>(range_items.size()); ++i) {
    const std::string& item = range_items[static_cast<std::size_t>(i)];
    if (item.empty()) continue;

    std::size_t hyphens = 0;
    for (const char c : item) hyphens += c == '-' ? 1 : 0;
    if (hyphens > 1) continue;

    // The hyphen's position is taken in the untrimmed item: " -3" is no open start.
    PageRange range;
    if (hyphens == 0) {
      std::string page = item;
      if (!valid_page_text(page)) continue;
      range.first_text = page;
      range.last_text = page;
    } else {
      const std::size_t hyphen = item.find('-');
      if (hyphen == 0) {
        if (item.size() == 1) continue;
        std::string last = item.substr(1);
        if (!valid_page_text(last)) continue;
        range.first_text = kOpenStartText;
        range.last_text = last;
      } else if (hyphen == item.size() - 1) {
        std::string first = item.substr(0, hyphen);
        if (!valid_page_text(first)) continue;
        range.first_text = first;
        range.last_text = kOpenEndText;
      } else {
        std::string first = item.substr(0, hyphen);
        if (!valid_page_text(first)) continue;
        std::string last = item.substr(hyphen + 1);
        if (!valid_page_text(last)) continue;
        range.first_text = first;
        range.last_text = last;
      }
    }
    ranges->push_back(std::move(range));
  }
  return static_cast<int>(ranges->size());
}

bool trim_spaces(std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) {
    // A single space, so that the space test that follows rejects it.
    text = " ";
    return false;
  }
  const std::size_t end = text.find_last_not_of(' ');
  text = text.substr(begin, end - begin + 1);
  return true;
}

bool has_no_spaces(const std::string& text) { return text.find(' ') == std::string::npos; }

int text_value(const std::string& text) {
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

}  // namespace tessconv
