/*
 * Checks pdf_text_string, password_bytes and the syntax.h writers against expected bytes written
 * out by hand.
 */
#include "pdf/text_strings.h"

#include <gtest/gtest.h>

#include "pdf/syntax.h"

namespace tessconv::pdfw {
namespace {

TEST(PdfText, AsciiAsItIsEverythingElseAsUtf16WithByteOrderMark) {
  struct Case {
    std::string given;
    std::string written;
  };
  // Expected strings that hold NUL bytes are built with an explicit length, since a plain literal
  // would end at the first NUL.
  const Case cases[] = {
      {"Tessivor (Client) v1.5", "Tessivor (Client) v1.5"},
      {"", ""},
      {"Zo\xC3\xAB", std::string("\xFE\xFF\0Z\0o\0\xEB", 8)},
      // Beyond the Basic Multilingual Plane: a surrogate pair.
      {"\xF0\x9F\x93\x84", "\xFE\xFF\xD8\x3D\xDC\xC4"},
      // Not UTF-8: Windows-1252, where 0x80 is the euro sign and 0xE9 e-acute.
      {"\x80\xE9", std::string("\xFE\xFF\x20\xAC\x00\xE9", 6)},
  };
  // On failure, the raw input bytes are streamed to identify the case.
  for (const Case& c : cases) EXPECT_EQ(pdf_text_string(c.given), c.written) << c.given;
}

TEST(PdfText, PasswordsInPdfDocEncodingWhenTheyFit) {
  struct Case {
    std::string given;
    std::string hashed;
  };
  const Case cases[] = {
      {"secret", "secret"},
      {"p\xC3\xA4ss \xE2\x82\xAC", "p\xE4ss \xA0"},  // a-umlaut; the euro sign is 0xA0
      {"\xE5\xAF\x86\xE7\xA0\x81", "\xE5\xAF\x86\xE7\xA0\x81"},  // no PDFDocEncoding form
      {"caf\xE9", "caf\xE9"},                                     // not UTF-8: as given
  };
  for (const Case& c : cases) EXPECT_EQ(password_bytes(c.given), c.hashed) << c.given;
}

TEST(PdfSyntax, NumbersNamesAndStrings) {
  // 1e-9 rounds away at five decimals, and 1e7 checks that no exponent form appears.
  const std::pair<double, const char*> numbers[] = {
      {595, "595"},        {609.882352941, "609.88235"}, {0.5, "0.5"},
      {-0.0, "0"},         {-12.25, "-12.25"},           {1e-9, "0"},
      {20000, "20000"},    {1e7, "10000000"},
  };
  for (const auto& [value, text] : numbers) EXPECT_EQ(format_number(value), text);

  std::string name;
  // The space, '#', both parentheses and '/' each become an escape.
  append_name(&name, "A b#(c)/");
  EXPECT_EQ(name, "/A#20b#23#28c#29#2F");

  std::string literal;
  // The explicit length 8 keeps the NUL; the newline, the NUL and 0xFF come out as octal escapes.
  append_literal_string(&literal, std::string("a(b)\\\n\0\xFF", 8));
  EXPECT_EQ(literal, "(a\\(b\\)\\\\\\012\\000\\377)");

  std::string hex;
  // Digits are uppercase with no separator.
  append_hex_string(&hex, "\x01\xAB");
  EXPECT_EQ(hex, "<01AB>");
}

}  // namespace
}  // namespace tessconv::pdfw
