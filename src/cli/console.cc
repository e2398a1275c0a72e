#include "cli/console.h"

#include <cstdarg>
#include <vector>

namespace tessconv {
namespace {

std::FILE* run_log = nullptr;

std::string format_text(const char* format, va_list args) {
  // The line buffer is 1280 bytes; a longer record is formatted whole into a larger buffer.
  char line[1280];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  if (n < 0) {
    va_end(again);
    return std::string();
  }
  if (static_cast<std::size_t>(n) < sizeof line) {
    va_end(again);
    return std::string(line, static_cast<std::size_t>(n));
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  return std::string(big.data(), static_cast<std::size_t>(n));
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
  run_log = std::fopen(conv_settings.log_file_name.c_str(),
                       conv_settings.log_mode == LogMode::overwrite ? "w+" : "a+");
  if (run_log == nullptr) {
    console_print("\nError:\nDestination log file open failed. (file name invalid? or file already opened?)\n");
    console_print("Destination log file name: %s\n\n", conv_settings.log_file_name.c_str());
    return 0;
  }
  return 1;
}

void log_write(const char* format, ...) {
  if (run_log == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), run_log);
  std::fflush(run_log);
}

void close_run_log() {
  if (run_log != nullptr) std::fclose(run_log);
  run_log = nullptr;
}

bool run_log_open() { return run_log != nullptr; }

}  // namespace tessconv
