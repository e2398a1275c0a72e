#include "base/ascii.h"

#include <gtest/gtest.h>

namespace tessconv {
namespace {

TEST(AsciiEqualIgnoringCase, FoldsTheTwentySixLettersOnly) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"-SD", "-sd", true},
      {"TiFf", "tiff", true},
      {"", "", true},
      {"tif", "tiff", false},
      // Neighbours of the letters that differ from each other in bit 5 alone.
      {"@", "`", false},
      {"[", "{", false},
      {"]", "}", false},
      {"^", "~", false},
      {"_", "\x7f", false},
      // Bytes above ASCII are compared as they are.
      {"\xc3\x89", "\xc3\xa9", false},
      {std::string_view("a\0", 2), std::string_view("A\0", 2), true},
      {std::string_view("a\0", 2), "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii_equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace tessconv
