/*
 * Turns caller text into bytes for PDF text strings and passwords, passing ASCII through unchanged
 * on both paths. Other text strings become UTF-16 through the qpdf services, with invalid UTF-8
 * first read as WinAnsi. Passwords become PDFDocEncoding when they are valid UTF-8 and every
 * character fits; otherwise their bytes stay as given.
 */
#include "pdfwriter/pdf_text.h"

#include "pdfwriter/qpdf_services.h"

namespace tessconv::pdfw {

namespace {

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Plain ASCII, the common case, needs no transcoding (and no qpdf).
std::string pdf_text_string(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  const QpdfServices& qpdf = qpdf_services();
  std::string utf8(text);
  if (!qpdf.is_valid_utf8(utf8)) utf8 = qpdf.win_ansi_to_utf8(utf8);
  return qpdf.utf8_to_utf16(utf8);
}

std::string password_bytes(std::string_view password) {
  std::string given(password);
  if (is_ascii(password)) return given;
  const QpdfServices& qpdf = qpdf_services();
  if (!qpdf.is_valid_utf8(given)) return given;
  std::string pdf_doc;
  if (qpdf.utf8_to_pdf_doc(given, &pdf_doc)) return pdf_doc;
  return given;
}

}  // namespace tessconv::pdfw
