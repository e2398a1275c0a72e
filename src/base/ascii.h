// ASCII text as the command line and file names are matched: option names and the ".tif" /
// ".tiff" extension compare without regard to case, for the 26 ASCII letters only. Bytes
// outside A-Z and a-z (digits, punctuation, UTF-8 sequences) must match exactly, so that, say,
// "@" never equals "`" as it would if case were dropped by clearing bit 5.
#pragma once

#include <string_view>

namespace tessconv {

// The ASCII lower-case letter for 'A'..'Z'; every other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are equal once ASCII letters are compared without regard to case.
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace tessconv
