#include "app/argument_warnings.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/options.h"
#include "base/ascii.h"

namespace tessconv {
namespace {

// Every option of the command line, and what counts when it is not given ("" where nothing
// does, or the run is refused without it).
struct KnownOption {
  std::string_view name;
  std::string_view when_absent;
  bool secret = false;  // its value is never shown
};

constexpr KnownOption kKnownOptions[] = {
    {"-sd", ""},
    {"-sf", "the source folder's files are converted"},
    {"-sfl", "-sf or the source folder gives the sources"},
    {"-dd", ""},
    {"-df", ""},
    {"-bm", "0 counts"},
    {"-bs", "1 counts"},
    {"-om", "0 counts"},
    {"-ps", "default counts"},
    {"-mtif", "only the first page of each file is converted"},
    {"-sl", "0 counts"},
    {"-up", "", true},
    {"-op", "", true},
    {"-prtp", "1 counts"},
    {"-coep", "1 counts"},
    {"-modp", "1 counts"},
    {"-comp", "1 counts"},
    {"-asep", "1 counts"},
    {"-filp", "1 counts"},
    {"-acep", "1 counts"},
    {"-hrpp", "1 counts"},
    {"-dit", ""},
    {"-dia", ""},
    {"-dis", ""},
    {"-dik", ""},
    {"-logf", "no run log is written"},
    {"-logm", "append counts"},
    {"-profile", ""},
    {"-workers", "auto counts"},
    {"-bkm", "0 counts"},
    {"-pdfa", "no PDF/A is written"},
};

const KnownOption* known_option(std::string_view argument) {
  for (const KnownOption& option : kKnownOptions) {
    if (ascii_equal_ignoring_case(argument, option.name)) return &option;
  }
  return nullptr;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn `a` into `b`, ASCII
// letters compared without regard to case.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = ascii_lower(a[i - 1]) == ascii_lower(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && ascii_lower(a[i - 1]) == ascii_lower(b[j - 2]) &&
          ascii_lower(a[i - 2]) == ascii_lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The option an unknown argument was most likely meant as: the longest option it begins with
// ("-mtiff", "-sd=in"), else the one option a single edit away ("-cope"); none when that is not
// one option.
const KnownOption* meant_option(std::string_view argument) {
  const KnownOption* meant = nullptr;
  for (const KnownOption& option : kKnownOptions) {
    const bool begins_with = argument.size() > option.name.size() &&
                             ascii_equal_ignoring_case(argument.substr(0, option.name.size()),
                                                       option.name);
    if (begins_with && (meant == nullptr || option.name.size() > meant->name.size())) {
      meant = &option;
    }
  }
  if (meant != nullptr || argument.size() < 3) return meant;
  for (const KnownOption& option : kKnownOptions) {
    const std::size_t longer = std::max(argument.size(), option.name.size());
    if (longer - std::min(argument.size(), option.name.size()) > 1) continue;  // 2 edits at least
    if (edit_distance(argument, option.name) != 1) continue;
    if (meant != nullptr) return nullptr;  // two candidates: no guess
    meant = &option;
  }
  return meant;
}

// "-bm \"0\"": an occurrence of an option at `index` with its value, as the user wrote it.
std::string occurrence(int index, int argc, const char* const* argv, const KnownOption& option) {
  std::string text = argv[index];
  if (option.secret) return text;
  if (index + 1 < argc) return text + " " + shown_argument(argv[index + 1]);
  return text + " (the last argument, without a value)";
}

// What counts for `option`: its first occurrence, or what stands when it is not given.
std::string what_counts(const KnownOption& option, int argc, const char* const* argv) {
  const int first = find_option(argv, option.name, argc);
  if (first < 0) {
    std::string text = std::string(option.name) + " is not given";
    if (!option.when_absent.empty()) text += ": " + std::string(option.when_absent);
    return text;
  }
  if (option.secret) return std::string(argv[first]) + " counts";
  return occurrence(first, argc, argv, option) + " counts";
}

}  // namespace

std::string shown_argument(std::string_view argument, std::size_t max) {
  std::size_t shown = argument.size();
  if (shown > max) {
    shown = max;
    // Cut between characters, not inside one's UTF-8 bytes.
    while (shown > 0 && (static_cast<unsigned char>(argument[shown]) & 0xC0) == 0x80) --shown;
  }
  std::string text = "\"";
  for (const char c : argument.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  text += '"';
  if (shown < argument.size()) text += "... (" + std::to_string(argument.size()) + " bytes)";
  return text;
}

void warn_of_unused_arguments(int argc, const char* const* argv, Reporter& reporter) {
  // Which arguments the options take: the first occurrence of each option and its value.
  std::vector<bool> taken(static_cast<std::size_t>(argc), false);
  for (const KnownOption& option : kKnownOptions) {
    const int first = find_option(argv, option.name, argc);
    if (first < 0) continue;
    taken[static_cast<std::size_t>(first)] = true;
    if (first + 1 < argc) taken[static_cast<std::size_t>(first) + 1] = true;
  }
  std::optional<int> value_of_repeat;  // the argument after a repeat, told with it
  for (int i = 1; i < argc; ++i) {
    if (taken[static_cast<std::size_t>(i)] || value_of_repeat == i) continue;
    const std::string_view argument = argv[i];
    if (const KnownOption* option = known_option(argument)) {
      reporter.warn("ignored the repeated %s: the first, %s",
                    occurrence(i, argc, argv, *option).c_str(),
                    what_counts(*option, argc, argv).c_str());
      value_of_repeat = i + 1;
      continue;
    }
    const std::string shown = shown_argument(argument);
    if (argument == "--version") {
      reporter.warn("ignored %s: it is an option only alone (tessconv --version)", shown.c_str());
    } else if (argument.empty() || argument[0] != '-') {
      reporter.warn("ignored %s: neither an option nor an option's value", shown.c_str());
    } else if (const KnownOption* meant = meant_option(argument)) {
      reporter.warn("ignored %s: no such option; %s", shown.c_str(),
                    what_counts(*meant, argc, argv).c_str());
    } else {
      reporter.warn("ignored %s: no such option", shown.c_str());
    }
  }
}

}  // namespace tessconv
