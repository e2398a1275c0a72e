// Text as PDF wants it: document information as PDF text strings, passwords as the bytes the
// standard security handler hashes.
#pragma once

#include <string>
#include <string_view>

namespace tessconv::pdfw {

// The bytes of a PDF text string for `text`: plain ASCII as it is; anything else as UTF-16BE
// with its byte-order mark. Input that is valid UTF-8 is read as UTF-8; other bytes are read as
// Windows-1252, the code page such text comes from when it is not UTF-8.
std::string pdf_text_string(std::string_view text);

// The bytes a password is hashed as. RC4 encryption (revisions 2 and 3) hashes the password's
// bytes and readers take them in PDFDocEncoding, so a password that is valid UTF-8 and can be
// written in PDFDocEncoding is converted to it; any other password is used as given.
std::string password_bytes(std::string_view password);

}  // namespace tessconv::pdfw
