// The PDF tokens the writer emits: numbers, names and strings, spelled the way PDF 1.3/1.4
// readers parse them.
#pragma once

#include <string>
#include <string_view>

namespace tessconv::pdfw {

// A real number in fixed notation (PDF has no exponent form), at most five decimals, trailing
// zeros dropped: 595 -> "595", 609.882353 -> "609.88235", -0.0 -> "0". The value must be finite.
void append_number(std::string* out, double value);
std::string format_number(double value);

// A name object, "/" included. Bytes outside the regular printable characters are written as
// #xx escapes.
void append_name(std::string* out, std::string_view name);

// A literal string object "( ... )": parentheses and backslashes escaped, every byte outside
// printable ASCII as a three-digit octal escape, so binary (encrypted, UTF-16) data survives
// line-end normalisation by any tool.
void append_literal_string(std::string* out, std::string_view bytes);

// A hexadecimal string object "< ... >".
void append_hex_string(std::string* out, std::string_view bytes);

}  // namespace tessconv::pdfw
