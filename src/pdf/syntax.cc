/*
 * Writes PDF tokens by appending them to the caller's string. Numbers go through to_chars in fixed
 * notation with five decimals and are then trimmed. Names use #xx escapes, literal strings use
 * backslash and octal escapes, and hex strings use uppercase digit pairs. Each function only
 * appends and never clears `out`, so a caller can build a whole object in one buffer.
 */
#include "pdf/syntax.h"

#include <charconv>
#include <cmath>

namespace tessconv::pdfw {

void append_number(std::string* out, double value) {
  // to_chars is locale-independent: the decimal separator is always ".".
  char buf[400];
  // 400 chars hold the fixed form of any finite double: about 309 integer digits, a sign, the
  // point and five decimals; result.ec is not checked.
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 5);
  std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
  // Zeros are trimmed only after a point, so 20000 keeps its zeros; 609.882352941 gives
  // "609.88235" and 0.5 gives "0.50000" trimmed to "0.5".
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  // -0.0, and small negatives such as -1e-9, come out as "-0.00000", which trims to "-0".
  if (text == "-0") text = "0";
  out->append(text);
}

std::string format_number(double value) {
  std::string s;
  append_number(&s, value);
  return s;
}

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_regular_name_char(unsigned char c) {
  // '#' must itself be escaped because it starts an escape in a name.
  if (c <= 32 || c >= 127 || c == '#') return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%':
      return false;
    default:
      return true;
  }
}

}  // namespace

void append_name(std::string* out, std::string_view name) {
  out->push_back('/');
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_regular_name_char(c)) {
      out->push_back(ch);
    } else {
      out->push_back('#');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    }
  }
}

void append_literal_string(std::string* out, std::string_view bytes) {
  out->push_back('(');
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      out->push_back('\\');
      out->push_back(ch);
    } else if (c >= 32 && c < 127) {
      out->push_back(ch);
    } else {
      out->push_back('\\');
      // c >> 6 is at most 3, so three octal digits always suffice: 0xFF gives \377 and '\n' gives
      // \012.
      out->push_back(static_cast<char>('0' + (c >> 6)));
      out->push_back(static_cast<char>('0' + ((c >> 3) & 7)));
      out->push_back(static_cast<char>('0' + (c & 7)));
    }
  }
  out->push_back(')');
}

void append_hex_string(std::string* out, std::string_view bytes) {
  out->push_back('<');
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out->push_back(kHex[c >> 4]);
    out->push_back(kHex[c & 15]);
  }
  out->push_back('>');
}

}  // namespace tessconv::pdfw
