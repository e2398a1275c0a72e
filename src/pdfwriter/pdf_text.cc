#include "pdfwriter/pdf_text.h"

#include <qpdf/QUtil.hh>

namespace tessconv::pdfw {

namespace {

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_valid_utf8(const std::string& text) {
  bool has_8bit = false;
  bool valid_utf8 = false;
  bool utf16 = false;
  QUtil::analyze_encoding(text, has_8bit, valid_utf8, utf16);
  return valid_utf8;
}

}  // namespace

std::string pdf_text_string(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  std::string utf8(text);
  if (!is_valid_utf8(utf8)) utf8 = QUtil::win_ansi_to_utf8(utf8);
  return QUtil::utf8_to_utf16(utf8);
}

std::string password_bytes(std::string_view password) {
  std::string given(password);
  if (is_ascii(password) || !is_valid_utf8(given)) return given;
  std::string pdf_doc;
  if (QUtil::utf8_to_pdf_doc(given, pdf_doc)) return pdf_doc;
  return given;
}

}  // namespace tessconv::pdfw
