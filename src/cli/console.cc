#include "cli/console.h"

#include <cstdarg>
#include <vector>

namespace tessconv {

RunLog run_log;

namespace {

// Formats into the 1280-byte line buffer; a longer record is formatted again, whole, into a
// buffer of its own size, so that no record is cut.
std::string format_text(const char* format, va_list args) {
  char line[1280];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  std::string text;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof line) {
    text.assign(line, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    text.assign(big.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

}  // namespace

int status_shown() { return conv_settings.show_status == "1" ? 1 : 0; }

void console_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void print_progress(const std::string& text) {
  if (!status_shown()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputs("\r", stdout);
  std::fflush(stdout);
}

int open_run_log() {
  close_run_log();
  // Text mode: "\n" reaches the file as the platform's line end (as is on POSIX).
  run_log.file = std::fopen(conv_settings.log_file_name.c_str(),
                            conv_settings.log_mode == LogMode::overwrite ? "w+" : "a+");
  if (run_log.file == nullptr) {
    console_print(
        "\nError:\nDestination log file open failed. (file name invalid? or file already opened?)\n");
    console_print("Destination log file name: %s\n\n", conv_settings.log_file_name.c_str());
    return 0;
  }
  return 1;
}

void log_write(const char* format, ...) {
  if (run_log.file == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), run_log.file);
  // Flushed per record, so that a run that is killed leaves every record written so far.
  std::fflush(run_log.file);
}

void close_run_log() {
  if (run_log.file != nullptr) std::fclose(run_log.file);
  run_log.file = nullptr;
}

bool run_log_open() { return run_log.file != nullptr; }

}  // namespace tessconv
