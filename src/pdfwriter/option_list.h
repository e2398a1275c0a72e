// A small reader for option lists such as "boxsize {595.0 842.0} position {50 50} fitmethod
// meet", "adjustpage" and "page 3": keys followed by a value or by a list of values in braces.
// Each call names the options it understands; anything else is refused with PdfError
// kPdfErrParameter, so that a misspelt option never passes silently.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessconv::pdfw {

// ASCII case-insensitive comparison, as option names and keywords are matched.
bool equal_ignoring_case(std::string_view a, std::string_view b);

struct OptionSpec {
  enum class Kind {
    flag,      // "key" alone, or "key true" / "key false"
    integer,   // "key 3"
    numbers,   // "key {a b}" with `count` numbers; a single value may stand for all of them
    keyword,   // "key word" with word one of `keywords`
  };
  std::string_view name;
  Kind kind = Kind::flag;
  int count = 1;
  std::vector<std::string_view> keywords;
};

struct OptionValue {
  std::string_view name;
  bool flag = false;
  long long integer = 0;
  std::vector<double> numbers;
  std::string keyword;
};

class OptionList {
 public:
  // Parses `text` against `specs`. Keys match without regard to ASCII case; a key given twice
  // takes its last value.
  static OptionList parse(std::string_view text, std::span<const OptionSpec> specs);

  // The value of option `name`, or nullopt when the list does not give it.
  const OptionValue* find(std::string_view name) const;

 private:
  std::vector<OptionValue> values_;
};

}  // namespace tessconv::pdfw
