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
//
// Held output: a source converted ahead of its turn reports through a Reporter that holds what
// it says (console text, warnings, log records) until the run reaches that source; then it
// hands on what it holds, in order, and from there on passes everything straight through, so
// that the console, the warnings and the log read as in a run that converts one source at a
// time. Its progress lines count the files its own source made: the run's count of files
// converted before it is added when they are handed on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "convert/config.h"
#include "platform/platform.h"

namespace tessconv {

class Reporter {
 public:
  // Writes console output to `console` (standard output in a run) and warnings to `warnings`
  // (standard error in a run); the Reporter owns neither. Status is shown until
  // set_status_shown says otherwise.
  Reporter(std::FILE* console, std::FILE* warnings) : console_(console), warnings_(warnings) {}
  // A Reporter that holds its output for `run`'s (see above), with run's status setting.
  explicit Reporter(Reporter& run)
      : console_(nullptr), warnings_(nullptr), status_shown_(run.status_shown_), run_(&run) {}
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
  // The progress line "Total File(s) Converted: <converted>" + `rest` + "\r", while status is
  // shown; in a holding Reporter `converted` counts from the files converted before its source.
  void files_progress(int converted, const std::string& rest);

  // One warning line: "tessconv: ", the formatted text and "\n", flushed at once, whatever
  // status says.
  void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line in another component's own words (the TIFF copier's), to the warnings as it stands.
  void warn_as_is(const std::string& line);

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
  bool log_open() const { return run_ != nullptr ? run_->log_open() : log_.is_open(); }

  // For a holding Reporter: hands on what it holds to the run's, progress lines counting on
  // from `converted_before`, and passes everything on from now on. Any thread may report
  // meanwhile.
  void pass_through(int converted_before);
  // What an interruption of the run would cost, told on standard error as the process ends
  // (platform::set_interruption_notice; "" for nothing). A holding Reporter keeps the latest
  // until its turn: only the source being committed speaks for the run.
  void set_interruption_notice(const std::string& line);

  // For a holding Reporter: moves what it holds to the end of what `next` holds (or passes on).
  void hand_held_to(Reporter& next);
  // For a holding Reporter: the number of pieces of output it holds.
  std::size_t held_count();

 private:
  enum class Stream { console, warnings, log };
  // One piece of output: its text, or for a files_progress line (`converted` >= 0) the text
  // after the count.
  struct Held {
    Stream stream;
    std::string text;
    int converted = -1;
  };
  void emit(Held piece);
  void write(const Held& piece, int converted_before);
  void write_console(const std::string& text);
  void write_log(const std::string& text);

  std::FILE* console_;
  std::FILE* warnings_;
  platform::AppendFile log_;
  bool status_shown_ = true;

  Reporter* const run_ = nullptr;  // a holding Reporter's run
  std::mutex mutex_;               // a holding Reporter's: held_ and passing_
  std::vector<Held> held_;
  bool passing_ = false;
  int converted_before_ = 0;
  std::string notice_;  // a holding Reporter's interruption notice, until it passes on
};

}  // namespace tessconv
