// The command line: finding options among the arguments and reading the run's Config from them.
//
// Every option is looked up on its own among all arguments, so options stand in any order; names
// match without regard to ASCII case, values byte for byte; the first occurrence of a name
// counts, and an argument that another option takes as its value is still found as an option.
// An option's value is the next argument, whatever it is; an option that is the last argument
// is present without a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "convert/config.h"
#include "convert/reporter.h"
#include "platform/platform.h"

namespace tessconv {

// Longest value, in bytes, that each text option accepts; a longer value is refused with the
// option's own message, never cut.
inline constexpr std::size_t kPathMax = 511;  // paths, names, passwords
inline constexpr std::size_t kSourceListTextMax = 65535;
inline constexpr std::size_t kPageRangeTextMax = 1535;
inline constexpr std::size_t kDocTextMax = 255;  // title, author, subject
inline constexpr std::size_t kDocKeywordsMax = 1279;

// Index (0 .. argc - 1) of the first argument equal to `name` when ASCII letters are compared
// without regard to case; -1 when there is none. argv[0] is the program's path.
int find_option(const char* const* argv, std::string_view name, int argc);

// Reads the Config from the command line, and opens the run log in `reporter` when -logf asks
// for one (before -profile is looked at, so that a bad -profile leaves the log created, or
// emptied in overwrite mode). nullopt after printing the one message of the first bad option,
// or the two lines of a run log that cannot be opened; the steps run in a fixed order, which
// decides the message a command line with several faults gets. Folders are completed with the
// separator of `os`; an empty folder is refused like a missing value. A command line that is
// accepted although the encryption it asks for will not be applied is warned of through
// `reporter`. A list file (-sfl) is opened, and its first byte waited for, just before the run
// log; "-sfl -" reads the names from `standard_input`. Expects argc >= 3.
std::optional<Config> parse_command_line(int argc, const char* const* argv, Reporter& reporter,
                                         const platform::Platform& os,
                                         std::FILE* standard_input);

// The time SOURCE_DATE_EPOCH (`value`, null when it is not set) fixes for the documents: whole
// seconds since 1970-01-01 UTC, decimal digits alone. A value that is not one is warned of
// through `reporter`, and the documents are dated by the clock.
std::optional<std::int64_t> read_source_date_epoch(const char* value, Reporter& reporter);

// True when every byte is a digit, a comma, a hyphen, a space or a backspace (8); "" gives true.
bool is_page_range_text(std::string_view text);

}  // namespace tessconv
