#include "pdf/text_encoding.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tessconv::pdfw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One character read from UTF-8: its value (U+FFFD when malformed) and the bytes it took.
struct Utf8Char {
  char32_t value;
  bool malformed;
  std::size_t size;
};

Utf8Char read_utf8(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, false, 1};
  // Each 1 bit after the first announces a continuation byte.
  std::size_t continuations = 0;
  unsigned bit = 0x40;
  while (bit != 0 && (lead & bit) != 0) {
    ++continuations;
    bit >>= 1;
  }
  if (continuations == 0 || continuations > 5 || text.size() - pos - 1 < continuations)
    return {kReplacement, true, 1};
  char32_t value = lead & (bit - 1);
  std::size_t size = 1;
  for (; size <= continuations; ++size) {
    const auto next = static_cast<unsigned char>(text[pos + size]);
    if ((next & 0xC0) != 0x80) return {kReplacement, true, size};
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, false, size};
}

void append_utf8(std::string* out, char32_t value) {
  if (value < 0x80) {
    out->push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (value >> 6)));
    out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (value >> 12)));
    out->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

void append_utf16_unit(std::string* out, char32_t unit) {
  out->push_back(static_cast<char>(unit >> 8));
  out->push_back(static_cast<char>(unit & 0xFF));
}

void append_utf16(std::string* out, char32_t value) {
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    append_utf16_unit(out, kReplacement);
  } else if (value <= 0xFFFF) {
    append_utf16_unit(out, value);
  } else {
    const char32_t above = value - 0x10000;
    append_utf16_unit(out, 0xD800 + (above >> 10));
    append_utf16_unit(out, 0xDC00 + (above & 0x3FF));
  }
}

// Windows-1252's 0x80 to 0x9F (0xA0 and above are Latin-1's).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,   // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 0x90
    0x0303, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};  // 0x98

// The PDFDocEncoding codes whose characters are not the Unicode code points of the same value.
constexpr std::array<std::pair<unsigned char, char16_t>, 40> kPdfDocDiffering = {{
    {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9},  // breve ... dot above
    {0x1C, 0x02DD}, {0x1D, 0x02DB}, {0x1E, 0x02DA}, {0x1F, 0x02DC},  // ... small tilde
    {0x80, 0x2022}, {0x81, 0x2020}, {0x82, 0x2021}, {0x83, 0x2026},  // bullet, daggers, ellipsis
    {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044},  // dashes, florin, fraction
    {0x88, 0x2039}, {0x89, 0x203A}, {0x8A, 0x2212}, {0x8B, 0x2030},  // guillemets, minus, per mille
    {0x8C, 0x201E}, {0x8D, 0x201C}, {0x8E, 0x201D}, {0x8F, 0x2018},  // quotation marks
    {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01},  // ..., trademark, fi
    {0x94, 0xFB02}, {0x95, 0x0141}, {0x96, 0x0152}, {0x97, 0x0160},  // fl, Lslash, OE, Scaron
    {0x98, 0x0178}, {0x99, 0x017D}, {0x9A, 0x0131}, {0x9B, 0x0142},  // Ydieresis, Zcaron, ...
    {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E}, {0xA0, 0x20AC},  // oe, scaron, zcaron, Euro
}};

// The PDFDocEncoding code of `value`, or nothing.
std::optional<char> pdf_doc_code(char32_t value) {
  if (value == 0x7F || value == 0xAD || (value >= 0x18 && value <= 0x1F)) return std::nullopt;
  if (value < 0x80 || (value > 0xA0 && value <= 0xFF)) return static_cast<char>(value);
  // 0x9F is undefined; qpdf, which encoded the passwords of earlier documents, gave it U+FFFD.
  if (value == kReplacement) return static_cast<char>(0x9F);
  for (const auto& [code, character] : kPdfDocDiffering) {
    if (character == value) return static_cast<char>(code);
  }
  return std::nullopt;
}

// Whether UTF-8 `text` begins with what PDFDocEncoding would write as a byte order mark:
// U+00FE U+00FF, U+00FF U+00FE or U+00EF U+00BB U+00BF.
bool begins_with_byte_order_mark_in_pdf_doc(std::string_view text) {
  return text.starts_with("\xC3\xBE\xC3\xBF") || text.starts_with("\xC3\xBF\xC3\xBE") ||
         text.starts_with("\xC3\xAF\xC2\xBB\xC2\xBF");
}

}  // namespace

bool is_non_ascii_utf8(std::string_view text) {
  bool beyond_ascii = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = read_utf8(text, pos);
    if (c.malformed) return false;
    if (c.value >= 0x80) beyond_ascii = true;
    pos += c.size;
  }
  return beyond_ascii;
}

std::string windows_1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    append_utf8(&out, code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : char32_t{code});
  }
  return out;
}

std::string utf8_to_utf16be(std::string_view text) {
  std::string out = "\xFE\xFF";
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = read_utf8(text, pos);
    append_utf16(&out, c.value);
    pos += c.size;
  }
  return out;
}

std::optional<std::string> utf8_to_pdf_doc(std::string_view text) {
  if (begins_with_byte_order_mark_in_pdf_doc(text)) return std::nullopt;
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = read_utf8(text, pos);
    if (c.malformed) return std::nullopt;
    const std::optional<char> code = pdf_doc_code(c.value);
    if (!code) return std::nullopt;
    out.push_back(*code);
    pos += c.size;
  }
  return out;
}

}  // namespace tessconv::pdfw
