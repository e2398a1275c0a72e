// Transcoding between the encodings PDF text meets: UTF-8 (what the command line gives),
// Windows-1252 (what text that is not UTF-8 usually is), UTF-16BE (PDF text strings beyond
// PDFDocEncoding) and PDFDocEncoding (ISO 32000-1, Annex D; what RC4 passwords are hashed in).
//
// The documents tessconv wrote so far took these conversions from qpdf, and the same input
// still gives the same bytes. So UTF-8 is read leniently, as qpdf read it: a lead byte announces
// up to five continuation bytes, overlong forms and encoded surrogates are taken for the values
// they spell, and a malformed sequence is one character that could not be read (a lead byte
// without its continuation bytes: only the lead byte; a sequence broken by a byte that is no
// continuation: everything before that byte).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessconv::pdfw {

// True when `text` reads as UTF-8 without a malformed sequence and holds at least one character
// beyond ASCII. (Bytes that spell only ASCII in overlong forms are not taken for UTF-8.)
bool is_non_ascii_utf8(std::string_view text);

// Windows-1252 as UTF-8. The five codes Windows-1252 leaves undefined become U+FFFD, and 0x98
// becomes U+0303 (a combining tilde, where Windows-1252 has U+02DC, the small tilde).
std::string windows_1252_to_utf8(std::string_view text);

// UTF-8 as UTF-16BE with its byte order mark. A malformed sequence, an encoded surrogate or a
// value beyond U+10FFFF becomes U+FFFD.
std::string utf8_to_utf16be(std::string_view text);

// UTF-8 in PDFDocEncoding, or nothing when a character has no code there (PDFDocEncoding leaves
// 0x7F, 0x9F and 0xAD undefined, and gives 0x18 to 0x1F and 0x80 to 0xA0 other characters than
// Unicode does), when a sequence is malformed, or when the result would begin with a byte order
// mark (0xFE 0xFF, 0xFF 0xFE, or 0xEF 0xBB 0xBF) and so be read as UTF-16 or UTF-8. Codes 0x00
// to 0x17 pass as they are, and U+FFFD is written as 0x9F.
std::optional<std::string> utf8_to_pdf_doc(std::string_view text);

}  // namespace tessconv::pdfw
