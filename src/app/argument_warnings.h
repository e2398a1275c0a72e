// What the run tells of arguments it does not take. The command line keeps its rules (the first
// occurrence of an option counts, and an argument that is neither an option nor an option's
// value is passed over), but a script whose override was appended after its base options, or
// whose option was misspelled, is told: one warning per argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/reporter.h"

namespace tessconv {

// Warns, in the order of the arguments, of each argument that is neither an option nor the
// value of an option's first occurrence (naming the option it may have been meant for, and what
// counts for that option), and of each later occurrence of an option (naming the first, which
// counts). argv[0] is the program's path; passwords are never shown.
void warn_of_unused_arguments(int argc, const char* const* argv, Reporter& reporter);

// An argument as a warning shows it: in double quotes, with quotes, backslashes and control
// bytes escaped so that it stays on one line, and cut after `max` bytes ("..." and its length
// follow).
std::string shown_argument(std::string_view argument, std::size_t max = 60);

}  // namespace tessconv
