#include "app/argument_warnings.h"

#include <gtest/gtest.h>

namespace tessconv {
namespace {

TEST(ShownArgument, QuotesEscapesAndCutsBetweenCharacters) {
  EXPECT_EQ(shown_argument("plain"), "\"plain\"");
  EXPECT_EQ(shown_argument("a\"b\\c\td\x7F"), "\"a\\\"b\\\\c\\x09d\\x7F\"");
  // "é" is two bytes: a cut after 2 bytes of "aé" keeps "a" and not half of "é".
  EXPECT_EQ(shown_argument("a\xC3\xA9z", 2), "\"a\"... (4 bytes)");
  EXPECT_EQ(shown_argument("", 2), "\"\"");
}

}  // namespace
}  // namespace tessconv
