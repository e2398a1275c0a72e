// The names of a list file (-sfl), one a line, read as the run walks its sources: a list of
// any length costs one name of memory, and a list that a pipe fills (find ... | tessconv -sfl -)
// is converted while it is still being written.
//
// A line ends at "\n"; a "\r" before it (or before the end of the file) belongs to the line end.
// Nothing else in a line is interpreted: no quoting, no patterns, spaces kept. A line left empty
// names nothing and is passed over, as an empty item of -sf is; a name keeps its first
// kSourceItemMax bytes, as an item of -sf does. A line holding a NUL byte names no file (a path
// ends at its first NUL for the system, so it would name another file than the one written).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tessconv {

class SourceListFile {
 public:
  // Reads from `stream`, open for reading; closes it when done if `owned` (a file the run
  // opened, not its standard input). `label` names the list in warnings: source list "a.txt".
  SourceListFile(std::FILE* stream, bool owned, std::string label);
  ~SourceListFile();
  SourceListFile(const SourceListFile&) = delete;
  SourceListFile& operator=(const SourceListFile&) = delete;

  // Waits for the list's first byte (or its end), so that a list the system cannot read (a
  // folder, say) is known before the run starts. False, with the system's reason in `problem`,
  // when it cannot be read.
  bool readable(std::string* problem);

  enum class Line {
    name,        // `name` is set
    no_name,     // a line that names no file (a NUL byte in it); passed over
    end,         // the list is read to its end
    failed,      // the system cannot read further: failure() says why
  };
  // Reads lines until one that is not empty, or the end. Once at the end, or failed, it stays so.
  Line next(std::string* name);

  // The number of the line next() last returned (1 for the first line of the file).
  std::size_t line_number() const { return line_number_; }
  // The system's reason after Line::failed.
  const std::string& failure() const { return failure_; }
  const std::string& label() const { return label_; }

 private:
  // The next byte, or EOF at the end or on a failure (failure_ set).
  int read_byte();

  std::FILE* stream_;
  bool owned_;
  std::string label_;
  std::size_t line_number_ = 0;
  bool finished_ = false;
  std::string failure_;
};

}  // namespace tessconv
