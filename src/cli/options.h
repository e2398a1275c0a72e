// The command line: finding options among the arguments and filling conv_settings from them.
//
// Every option is looked up on its own among all arguments, so options stand in any order; names
// match without regard to ASCII case, values byte for byte; the first occurrence of a name
// counts, and an argument that another option takes as its value is still found as an option.
// An option's value is the next argument, whatever it is; an option that is the last argument
// is present without a value.
#pragma once

#include <string_view>

namespace tessconv {

// Index (0 .. argc - 1) of the first argument equal to `name` when ASCII letters are compared
// without regard to case; -1 when there is none. argv[0] is the program's path.
int find_option(const char* const* argv, std::string_view name, int argc);

// Fills conv_settings (also splitting -sf into source_list and -mtif into page_range_list) and
// opens the run log when -logf asks for one. 1 on success; 0 after printing the one message of
// the first bad option (or the two lines of a run log that cannot be opened). A value longer
// than its field is refused with the option's own message. Expects argc >= 3.
int parse_command_line(int argc, const char* const* argv);

// 1 when every byte is a digit, a comma, a hyphen, a space or a backspace (8); "" gives 1.
int is_page_range_text(std::string_view text);

}  // namespace tessconv
