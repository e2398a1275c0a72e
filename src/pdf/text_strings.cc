/*
 * Picks the bytes for document text and for passwords. Pure ASCII is returned unchanged. Otherwise
 * is_non_ascii_utf8 decides whether the input is read as UTF-8 or as Windows-1252 before it is
 * turned into UTF-16BE. A password changes only when it is UTF-8 that PDFDocEncoding can hold.
 */
#include "pdf/text_strings.h"

#include <optional>
#include <utility>

#include "pdf/text_encoding.h"

namespace tessconv::pdfw {

namespace {

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Plain ASCII, the common case, needs no transcoding.
std::string pdf_text_string(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  if (is_non_ascii_utf8(text)) return utf8_to_utf16be(text);
  return utf8_to_utf16be(windows_1252_to_utf8(text));
}

std::string password_bytes(std::string_view password) {
  // Bytes that are not valid UTF-8 are hashed exactly as given.
  if (is_ascii(password) || !is_non_ascii_utf8(password)) return std::string(password);
  std::optional<std::string> pdf_doc = utf8_to_pdf_doc(password);
  // When PDFDocEncoding has no form for the password, the original UTF-8 bytes are used.
  return pdf_doc ? std::move(*pdf_doc) : std::string(password);
}

}  // namespace tessconv::pdfw
