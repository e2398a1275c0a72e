// Console and run-log output.
//
// Console: standard output. Always printed: the banner, the usage text, the option messages,
// the two lines of a run log that cannot be opened and the folder message. Everything from the
// "Building..." line on is printed only while status_shown(); callers test it. A progress line
// is its text followed by a separate "\r", so that the next one is drawn over it.
//
// Run log: records reach the file byte for byte through log_write, whatever -bs says. Each
// record carries its own line ends; nothing is added between records.
#pragma once

#include <cstdio>
#include <string>

#include "cli/settings.h"

namespace tessconv {

// The run log of the process: open from option parsing to the end of the run, or not at all.
struct RunLog {
  std::FILE* file = nullptr;
};

extern RunLog run_log;

// 1 while -bs is "1" (the default), else 0.
int status_shown();

// Console output (standard output), unconditional and flushed at once. Callers test
// status_shown() where the text is status output.
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints `text` then a separate "\r" (a progress line), only while status_shown().
void print_progress(const std::string& text);

// Opens conv_settings.log_file_name as the run log: mode "w+" for overwrite (created or
// emptied), "a+" for append (created when missing, records added at the end). Other programs
// are not locked out of the file. On failure prints the two console lines, whatever -bs says,
// and returns 0; 1 when the log is open.
int open_run_log();
// Formats one record and writes exactly its bytes to the run log when one is open; nothing when
// none is. A record of any length is written whole.
void log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Closes the run log, when open. Write errors are not reported.
void close_run_log();
bool run_log_open();

}  // namespace tessconv
