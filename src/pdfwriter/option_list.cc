/*
 * Parses a space-separated option list against a table of specs into named values. tokenize splits
 * the text into bare words and one-level brace groups. parse then reads each token as an option
 * name, matched ignoring case, and takes the token after it as the value, in the way the spec's
 * kind says. Any malformed input throws PdfError through refuse. A repeated option replaces the
 * earlier value, so each name is kept once, in the order it first appeared.
 */
#include "pdfwriter/option_list.h"

#include <charconv>
#include <cmath>

#include "pdfwriter/pdflib.h"

namespace tessconv::pdfw {

namespace {

// One item of the list: a word, or the words of a brace group.
struct Token {
  std::vector<std::string> words;
  bool group = false;
};

[[noreturn]] void refuse(std::string_view text, const std::string& why) {
  throw PdfError(kPdfErrParameter, "Option list '" + std::string(text) + "': " + why);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  // This points into tokens, and it stays valid because nothing is pushed onto tokens while a
  // group is open: a nested '{' is refused, and words go into the group.
  Token* group = nullptr;
  while (pos < text.size()) {
    const char c = text[pos];
    if (is_space(c)) {
      ++pos;
    } else if (c == '{') {
      if (group != nullptr) refuse(text, "nested braces");
      tokens.push_back(Token{{}, true});
      group = &tokens.back();
      ++pos;
    } else if (c == '}') {
      if (group == nullptr) refuse(text, "unbalanced '}'");
      group = nullptr;
      ++pos;
    } else {
      std::size_t end = pos;
      // A word also ends at a brace, so "a{b c}" gives the word "a" and then the group {b c}.
      while (end < text.size() && !is_space(text[end]) && text[end] != '{' && text[end] != '}')
        ++end;
      std::string word(text.substr(pos, end - pos));
      if (group != nullptr) {
        group->words.push_back(std::move(word));
      } else {
        tokens.push_back(Token{{std::move(word)}, false});
      }
      pos = end;
    }
  }
  if (group != nullptr) refuse(text, "missing '}'");
  return tokens;
}

// from_chars does not take a leading '+', so it is stripped here. The fixed format stops before an
// exponent, so "1e3" leaves "e3" unread and is rejected. isfinite drops inf and nan.
std::optional<double> parse_number(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value,
                                         std::chars_format::fixed);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> parse_integer(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  long long value = 0;
  // A value out of range for long long sets ec, so it is rejected like text that is not a number.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

// Only ASCII A-Z are folded; other bytes must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

OptionList OptionList::parse(std::string_view text, std::span<const OptionSpec> specs) {
  const std::vector<Token> tokens = tokenize(text);
  OptionList list;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& key = tokens[i++];
    if (key.group) refuse(text, "a value list where an option name was expected");
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : specs) {
      // The loop runs through every spec, so when two spec names differ only in case, the last one
      // wins.
      if (equal_ignoring_case(s.name, key.words[0])) option = &s;
    }
    if (option == nullptr) refuse(text, "unknown option '" + key.words[0] + "'");

    OptionValue value;
    value.name = option->name;
    const Token* arg = i < tokens.size() ? &tokens[i] : nullptr;
    const std::string name(option->name);
    switch (option->kind) {
      case OptionSpec::Kind::flag: {
        value.flag = true;
        // The value after a flag is optional and must be exactly lower-case "true" or "false".
        // Anything else is left to be read as the next option name.
        if (arg != nullptr && !arg->group &&
            (arg->words[0] == "true" || arg->words[0] == "false")) {
          value.flag = arg->words[0] == "true";
          ++i;
        }
        break;
      }
      case OptionSpec::Kind::integer: {
        if (arg == nullptr || arg->words.size() != 1) refuse(text, name + " needs one integer");
        const auto n = parse_integer(arg->words[0]);
        if (!n) refuse(text, name + " needs an integer, not '" + arg->words[0] + "'");
        value.integer = *n;
        ++i;
        break;
      }
      case OptionSpec::Kind::numbers: {
        const std::size_t count = static_cast<std::size_t>(option->count);
        // The value is either count words or one word, bare or in braces. A single word is
        // repeated: with count 4, "2" becomes {2, 2, 2, 2}.
        if (arg == nullptr || (arg->words.size() != count && arg->words.size() != 1))
          refuse(text, name + " needs " + std::to_string(count) + " numbers");
        for (const std::string& w : arg->words) {
          const auto n = parse_number(w);
          if (!n) refuse(text, name + " needs numbers, not '" + w + "'");
          value.numbers.push_back(*n);
        }
        value.numbers.resize(count, value.numbers.front());
        ++i;
        break;
      }
      case OptionSpec::Kind::keyword: {
        if (arg == nullptr || arg->words.size() != 1) refuse(text, name + " needs one keyword");
        bool known = false;
        for (const std::string_view k : option->keywords) {
          if (equal_ignoring_case(k, arg->words[0])) {
            // The keyword is stored as the spec spells it, not as it was typed.
            value.keyword = std::string(k);
            known = true;
          }
        }
        if (!known) refuse(text, "unknown " + name + " '" + arg->words[0] + "'");
        ++i;
        break;
      }
    }
    for (OptionValue& old : list.values_) {
      if (old.name == value.name) old = value;
    }
    // The value is appended only if no earlier entry was overwritten above.
    if (list.find(value.name) == nullptr) list.values_.push_back(std::move(value));
  }
  return list;
}

// Exact, case-sensitive lookup; parse stores the spec's spelling, so callers use that.
const OptionValue* OptionList::find(std::string_view name) const {
  for (const OptionValue& v : values_) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

}  // namespace tessconv::pdfw
