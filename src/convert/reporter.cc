/*
 * Implements Reporter. Each public output call formats its text into a Held piece and hands it to
 * emit. A Reporter with no run writes the piece at once. A holding Reporter, under its mutex,
 * keeps the piece in held_ until pass_through has run, and from then on forwards it to the run's
 * write with the saved count. pass_through writes the held pieces in order and forwards any stored
 * interruption notice; hand_held_to moves held pieces into another Reporter's emit.
 */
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
  // vsnprintf returns the full length needed, not counting the terminator. A 2000-byte warning
  // gives n = 2000, which is at least 1280, so it is formatted again into 2001 bytes. The va_copy
  // is needed because the first call uses up `args`. A negative n leaves the text empty.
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

void Reporter::emit(Held piece) {
  // A run Reporter takes no lock and counts from 0: files_progress(3, "") shows "Total File(s)
  // Converted: 3\r".
  if (run_ == nullptr) {
    write(piece, 0);
    return;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  // The run's write is called while this lock is held, so a piece emitted during pass_through
  // waits and lands after the held pieces.
  if (passing_) {
    run_->write(piece, converted_before_);
  } else {
    held_.push_back(std::move(piece));
  }
}

void Reporter::write(const Held& piece, int converted_before) {
  switch (piece.stream) {
    case Stream::console:
      // After pass_through(4), the held piece files_progress(1, "") is written as "Total File(s)
      // Converted: 5\r".
      if (piece.converted < 0) {
        write_console(piece.text);
      } else {
        write_console("Total File(s) Converted: " +
                      std::to_string(converted_before + piece.converted) + piece.text + "\r");
      }
      break;
    case Stream::warnings:
      platform::write_console(warnings_, piece.text);
      break;
    case Stream::log:
      write_log(piece.text);
      break;
  }
}

void Reporter::set_interruption_notice(const std::string& line) {
  // Only a holding Reporter that is not yet passing stores the line; a later call replaces an
  // earlier one.
  if (run_ != nullptr) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!passing_) {
      notice_ = line;
      return;
    }
  }
  platform::set_interruption_notice(line);
}

void Reporter::pass_through(int converted_before) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A second call does nothing. A notice stored as "" is not forwarded.
  if (run_ == nullptr || passing_) return;
  if (!notice_.empty()) platform::set_interruption_notice(notice_);
  converted_before_ = converted_before;
  for (const Held& piece : held_) run_->write(piece, converted_before_);
  held_.clear();
  held_.shrink_to_fit();
  passing_ = true;
}

void Reporter::hand_held_to(Reporter& next) {
  std::vector<Held> pieces;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The pieces are swapped out under this lock and emitted after it is released, so this lock
    // and the lock of `next` are never held together. Each piece then follows the holding or
    // passing state of `next`.
    pieces.swap(held_);
  }
  for (Held& piece : pieces) next.emit(std::move(piece));
}

std::size_t Reporter::held_count() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return held_.size();
}

void Reporter::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  emit({Stream::console, text});
}

void Reporter::status(const char* format, ...) {
  // The check is made in the calling Reporter: a holding one uses the setting it copied from the
  // run when it was built.
  if (!status_shown_) return;
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  emit({Stream::console, text});
}

void Reporter::progress(const std::string& text) {
  if (!status_shown_) return;
  emit({Stream::console, text + "\r"});
}

void Reporter::files_progress(int converted, const std::string& rest) {
  if (!status_shown_) return;
  emit({Stream::console, rest, converted});
}

void Reporter::warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = "tessconv: " + format_text(format, args) + "\n";
  va_end(args);
  emit({Stream::warnings, text});
}

void Reporter::warn_as_is(const std::string& line) { emit({Stream::warnings, line}); }

bool Reporter::open_log(const std::string& path, LogMode mode, std::string* problem) {
  close_log();
  // A text file: "\n" reaches it as the platform's line end (as is on POSIX).
  if (!log_.open(path, mode == LogMode::overwrite)) {
    // The reason is read from errno before the two prints, whose writes could change errno.
    if (problem != nullptr) *problem = std::strerror(errno);
    print("\nError:\nDestination log file open failed. (file name invalid? or file already "
          "opened?)\n");
    print("Destination log file name: %s\n\n", path.c_str());
    return false;
  }
  return true;
}

void Reporter::log(const char* format, ...) {
  // For a holding Reporter, log_open asks the run, and the record is later written to the run's
  // file through the run's write.
  if (!log_open()) return;
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  emit({Stream::log, text});
}

void Reporter::write_log(const std::string& text) {
  // This checks this Reporter's own file, which only the run has open.
  if (log_.is_open()) log_.append(text);
}

void Reporter::close_log() { log_.close(); }

}  // namespace tessconv
