#include "convert/reporter.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace tessconv {
namespace {

// Formats into a 1280-byte line buffer; a longer record is formatted again, whole, into a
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

void Reporter::write_console(const std::string& text) { platform::write_console(console_, text); }

void Reporter::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  write_console(text);
}

void Reporter::status(const char* format, ...) {
  if (!status_shown_) return;
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  write_console(text);
}

void Reporter::progress(const std::string& text) {
  if (!status_shown_) return;
  platform::write_console(console_, text + "\r");
}

void Reporter::warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = "tessconv: " + format_text(format, args) + "\n";
  va_end(args);
  platform::write_console(warnings_, text);
}

bool Reporter::open_log(const std::string& path, LogMode mode, std::string* problem) {
  close_log();
  // A text file: "\n" reaches it as the platform's line end (as is on POSIX).
  if (!log_.open(path, mode == LogMode::overwrite)) {
    if (problem != nullptr) *problem = std::strerror(errno);
    print("\nError:\nDestination log file open failed. (file name invalid? or file already "
          "opened?)\n");
    print("Destination log file name: %s\n\n", path.c_str());
    return false;
  }
  return true;
}

void Reporter::log(const char* format, ...) {
  if (!log_.is_open()) return;
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  log_.append(text);
}

void Reporter::close_log() { log_.close(); }

}  // namespace tessconv
