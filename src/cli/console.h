// Console and run-log output.
//
// Console: standard output. Status and progress output is printed only while status_shown();
// a progress line is its text followed by a separate "\r" so the next one overwrites it.
// Run log: records reach the file byte for byte through log_write, whatever -bs says.
#pragma once

#include <cstdio>
#include <string>

#include "cli/settings.h"

namespace tessconv {

// 1 while -bs is "1" (the default), else 0.
int status_shown();

// Console output (standard output), unconditional. Callers test status_shown() where the text
// is status output.
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints `text` then a separate "\r" (a progress line), only while status_shown().
void print_progress(const std::string& text);

// Opens conv_settings.log_file_name in its mode ("w+" overwrite, "a+" append), sharing it with
// other processes. On failure prints the two console lines and returns 0.
int open_run_log();
// Formats one record and writes exactly its bytes to the run log when one is open. A record
// longer than the 1280-byte line buffer is written whole.
void log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void close_run_log();
bool run_log_open();

}  // namespace tessconv
