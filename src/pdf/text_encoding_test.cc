// Transcoding: the tables against the PDF reference's Annex D and Windows-1252, and every result
// against qpdf's QUtil, whose conversions earlier documents were written with, over every
// character, every string of up to two bytes, the boundary and malformed forms of each sequence
// length, and seeded random strings.
#include "pdf/text_encoding.h"

#include <qpdf/QUtil.hh>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessconv::pdfw {
namespace {

std::string hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// `value` in `length` UTF-8 bytes, overlong when it would fit in fewer; the lead byte announces
// length - 1 continuation bytes.
std::string utf8_of_length(std::uint32_t value, int length) {
  if (length == 1) return std::string(1, static_cast<char>(value));
  std::string out(static_cast<std::size_t>(length), '\0');
  for (int i = length - 1; i > 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  out[0] = static_cast<char>(((0xFF00u >> length) & 0xFF) | value);
  return out;
}

// Whether `value` can be spelt in `length` UTF-8 bytes.
bool fits(std::uint64_t value, int length) {
  return value < (length == 1 ? 0x80u : std::uint64_t{1} << (5 * length + 1));
}

std::string utf8(std::uint32_t value) {
  const int length = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
  return utf8_of_length(value, length);
}

// What qpdf made of UTF-8 `text`, against what we make of it; a line per difference.
class Comparison {
 public:
  void utf8_input(const std::string& text) {
    bool has_8bit = false;
    bool valid = false;
    bool utf16 = false;
    QUtil::analyze_encoding(text, has_8bit, valid, utf16);
    if (is_non_ascii_utf8(text) != valid) note("is_non_ascii_utf8", text);
    if (utf8_to_utf16be(text) != QUtil::utf8_to_utf16(text)) note("utf8_to_utf16be", text);
    std::string pdf_doc;
    const bool encoded = QUtil::utf8_to_pdf_doc(text, pdf_doc);
    const std::optional<std::string> ours = utf8_to_pdf_doc(text);
    if (ours.has_value() != encoded || (encoded && *ours != pdf_doc)) note("utf8_to_pdf_doc", text);
  }
  void windows_1252_input(const std::string& text) {
    if (windows_1252_to_utf8(text) != QUtil::win_ansi_to_utf8(text)) {
      note("windows_1252_to_utf8", text);
    }
  }
  ~Comparison() {
    EXPECT_EQ(differences_, 0) << "first differences from qpdf:\n" << shown_;
  }

 private:
  void note(const char* what, const std::string& text) {
    if (++differences_ <= 20) shown_ += std::string(what) + ": " + hex(text) + "\n";
  }
  int differences_ = 0;
  std::string shown_;
};

TEST(TextEncoding, PdfDocEncodingAsTheReferenceTabulatesIt) {
  struct Case {
    const char* what;
    std::string utf8;
    std::optional<std::string> pdf_doc;
  };
  const Case cases[] = {
      {"ASCII and Latin-1 above 0xA0", "a~\xC2\xA1\xC3\xBF", "a~\xA1\xFF"},
      {"breve to small tilde", "\xCB\x98\xCB\x9C", "\x18\x1F"},
      {"bullet, fi, zcaron, Euro", "\xE2\x80\xA2\xEF\xAC\x81\xC5\xBE\xE2\x82\xAC", "\x80\x93\x9E\xA0"},
      {"control codes below 0x18 as they are", std::string("\t\0", 2), std::string("\t\0", 2)},
      {"a code that PDFDocEncoding gives the breve", "\x18", std::nullopt},
      {"delete", "\x7F", std::nullopt},
      {"soft hyphen", "\xC2\xAD", std::nullopt},
      {"no-break space (0xA0 is the Euro sign)", "\xC2\xA0", std::nullopt},
      {"a C1 control", "\xC2\x80", std::nullopt},
      {"omega", "\xCE\xA9", std::nullopt},
      {"malformed", "a\xC3", std::nullopt},
      {"thorn y-dieresis would read as UTF-16", "\xC3\xBE\xC3\xBF", std::nullopt},
      {"but not further in", "a\xC3\xBE\xC3\xBF", "a\xFE\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_pdf_doc(c.utf8), c.pdf_doc) << c.what;
}

TEST(TextEncoding, Windows1252AndUtf16AsTheirStandardsHaveThem) {
  EXPECT_EQ(windows_1252_to_utf8("\x80\x9F\xE9\x41"), "\xE2\x82\xAC\xC5\xB8\xC3\xA9\x41");
  EXPECT_EQ(windows_1252_to_utf8("\x81"), "\xEF\xBF\xBD");  // undefined
  EXPECT_EQ(utf8_to_utf16be("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x84"),
            std::string("\xFE\xFF\0A\0\xE9\x20\xAC\xD8\x3D\xDC\xC4", 12));
  EXPECT_EQ(utf8_to_utf16be("\xE2\x82"), "\xFE\xFF\xFF\xFD\xFF\xFD");  // lead byte alone, then 0x82
  EXPECT_TRUE(is_non_ascii_utf8("Zo\xC3\xAB"));
  EXPECT_FALSE(is_non_ascii_utf8("caf\xE9"));
  EXPECT_FALSE(is_non_ascii_utf8("plain"));
}

TEST(TextEncoding, EveryCharacterAsQpdfConvertedIt) {
  Comparison compare;
  for (std::uint32_t value = 0; value <= 0x10FFFF; ++value) compare.utf8_input(utf8(value));
  // Beyond Unicode, in four, five and six bytes.
  for (std::uint64_t value = 0x110000; value <= 0x7FFFFFFF; value = value * 3 + 1) {
    for (int length = 4; length <= 6; ++length) {
      if (fits(value, length)) compare.utf8_input(utf8_of_length(static_cast<std::uint32_t>(value), length));
    }
  }
}

TEST(TextEncoding, EveryShortStringAsQpdfConvertedIt) {
  Comparison compare;
  for (int a = 0; a < 256; ++a) {
    const std::string one(1, static_cast<char>(a));
    compare.utf8_input(one);
    compare.windows_1252_input(one);
    for (int b = 0; b < 256; ++b) {
      const std::string two = one + static_cast<char>(b);
      compare.utf8_input(two);
      compare.windows_1252_input(two);
    }
  }
}

TEST(TextEncoding, OverlongAndMalformedSequencesAsQpdfConvertedThem) {
  Comparison compare;
  // Every length's limits, each spelt in every length from its own up to six bytes (overlong).
  const std::uint32_t limits[] = {0,       0x2F,     0x7F,     0x80,      0xFF,       0x7FF,
                                  0x800,   0xFFF,    0x1000,   0xD800,    0xDFFF,     0xFFFD,
                                  0xFFFF,  0x10000,  0x10FFFF, 0x110000,  0x1FFFFF,   0x200000,
                                  0x3FFFFFF, 0x4000000, 0x7FFFFFFF};
  for (const std::uint32_t value : limits) {
    for (int length = 1; length <= 6; ++length) {
      if (!fits(value, length)) continue;
      const std::string form = utf8_of_length(value, length);
      compare.utf8_input(form);
      compare.utf8_input("\xC3\xA9" + form);  // beside a character beyond ASCII
      // Cut short, and broken by an ASCII byte, a lead byte and a continuation byte.
      for (std::size_t keep = 1; keep < form.size(); ++keep) {
        for (const char* after : {"", "A", "\xC3\xA9", "\x80"}) {
          compare.utf8_input(form.substr(0, keep) + after);
        }
      }
    }
  }
  // The prefixes PDFDocEncoding would turn into byte order marks, whole and in part.
  for (const char* mark : {"\xC3\xBE\xC3\xBF", "\xC3\xBF\xC3\xBE", "\xC3\xAF\xC2\xBB\xC2\xBF"}) {
    const std::string bom = mark;
    for (std::size_t keep = 1; keep <= bom.size(); ++keep) {
      compare.utf8_input(bom.substr(0, keep));
      compare.utf8_input(bom.substr(0, keep) + "x");
      compare.utf8_input("x" + bom.substr(0, keep));
    }
  }
}

TEST(TextEncoding, RandomStringsAsQpdfConvertedThem) {
  // Bytes that start, continue and break sequences, and some of every kind.
  const std::vector<unsigned char> alphabet = {
      0x00, 0x18, 0x41, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xAD, 0xAF, 0xBB, 0xBE, 0xBF, 0xC0, 0xC1,
      0xC2, 0xC3, 0xCB, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD,
      0xFE, 0xFF};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> length(1, 12);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  Comparison compare;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) {
      text.push_back(static_cast<char>(i % 4 == 0 ? any_byte(random) : alphabet[pick(random)]));
    }
    compare.utf8_input(text);
    compare.windows_1252_input(text);
  }
}

}  // namespace
}  // namespace tessconv::pdfw
