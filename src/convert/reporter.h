// What the run tells the user: the console and the run log, owned by one Reporter.
//
// Console: always printed are the banner, the usage text, the option messages, the two lines of
// a run log that cannot be opened and the folder message (print). Everything from the
// "Building..." line on is status output (status, progress), shown only while status is shown
// (-bs 1). A progress line is its text followed by a separate "\r", so that the next one is
// drawn over it. Every console write is flushed at once: the user watches the lines as they
// come, and a pipe reader sees them in order.
//
// Warnings: a loss the console does not tell of (pages left out of a PDF, encryption asked for
// but not applied, the system's reason for a failure) is one line on a stream of its own,
// standard error in a run, whatever -bs says: the console and the run log stay as they are, and
// a script reads the warnings apart from them.
//
// Run log: records reach the file byte for byte, whatever -bs says. Each record carries its own
// line ends; nothing is added between records. A record is written whole, however long, with
// one append to the end of the file, so that a run that is killed leaves every record written
// so far, and runs that append to one log at once never mix the bytes of their records: what
// must stay together on a line (a source's line, a stamp and its row of hyphens) is one record.
#pragma once

#include <cstdio>
#include <string>

#include "convert/config.h"
#include "platform/platform.h"

namespace tessconv {

class Reporter {
 public:
  // Writes console output to `console` (standard output in a run) and warnings to `warnings`
  // (standard error in a run); the Reporter owns neither. Status is shown until
  // set_status_shown says otherwise.
  Reporter(std::FILE* console, std::FILE* warnings) : console_(console), warnings_(warnings) {}
  ~Reporter() { close_log(); }
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Set once the options are read (-bs).
  void set_status_shown(bool shown) { status_shown_ = shown; }
  bool status_shown() const { return status_shown_; }

  // Console output, unconditional.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Console output while status is shown.
  void status(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // `text` then a separate "\r" (a progress line), while status is shown.
  void progress(const std::string& text);

  // One warning line: "tessconv: ", the formatted text and "\n", flushed at once, whatever
  // status says.
  void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Opens `path` as the run log: for overwrite created or emptied, for append created when
  // missing; records are always added at the end. Other programs are not locked out of the
  // file. On failure prints the two console lines, whatever -bs says, sets `problem` (when
  // given) to the system's reason, and returns false. A log already open is closed first.
  bool open_log(const std::string& path, LogMode mode, std::string* problem = nullptr);
  // Formats one record and writes exactly its bytes to the run log when one is open; nothing
  // when none is.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Closes the run log, when open. Write errors are not reported.
  void close_log();
  bool log_open() const { return log_.is_open(); }

 private:
  void write_console(const std::string& text);

  std::FILE* console_;
  std::FILE* warnings_;
  platform::AppendFile log_;
  bool status_shown_ = true;
};

}  // namespace tessconv
