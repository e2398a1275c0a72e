// The document's output file: a hidden temporary file beside the destination, written
// sequentially, and moved onto the destination name only once it is complete. A destination
// that is a symbolic link is written through: the temporary file is made beside the file the
// link points to and moved onto that file, and the link stays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tessconv::platform {
class Platform;
}

namespace tessconv::pdfw {

class PdfOutput {
 public:
  // The temporary file is created, renamed and removed through `platform`.
  explicit PdfOutput(platform::Platform& platform) : platform_(platform) {}
  ~PdfOutput();
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;

  // What finish() does with a file that is under the destination name by then.
  enum class Existing {
    replace,  // the finished file takes its place, and keeps its permissions
    keep,     // it stays, and the finished file is removed: finish() returns false
  };

  // Creates the temporary file for `dest_path`. False, with the reason in `problem` when one is
  // given, when the destination cannot be created or replaced: its folder is missing or not
  // writable, or the name belongs to something that is not a regular file (a folder, a device).
  bool open(const std::string& dest_path, Existing existing, std::string* problem = nullptr);
  bool is_open() const { return file_ != nullptr; }

  // Appends bytes. A failed write raises PdfError kPdfErrWrite.
  void write(std::string_view bytes);
  void write(const std::uint8_t* data, std::size_t size);
  // Bytes written so far: the offset of the next byte.
  std::uint64_t offset() const { return offset_; }

  // Flushes and closes the file and moves it onto the destination: true. False when the
  // destination was opened to keep an existing file and one had the name by then (another
  // process made it meanwhile): that file is left as it was, and this one is removed. Raises
  // kPdfErrWrite when any of it fails; the temporary file is then removed.
  bool finish() {
    complete();
    return commit();
  }
  // finish() in two steps, so that files completed side by side take their names in order:
  // complete() forces the file onto the disk and closes it, commit() moves it onto the
  // destination (false as finish() says). Each raises kPdfErrWrite when it fails, and the
  // temporary file is then removed.
  void complete();
  bool commit();
  // Closes and removes the unfinished or uncommitted file. Never fails; nothing happens when
  // there is none.
  void abandon();

 private:
  [[noreturn]] void fail_write(const char* what);
  void remove_temp_file();

  platform::Platform& platform_;
  std::FILE* file_ = nullptr;
  std::string dest_path_;    // as the caller named it, for messages
  std::string target_path_;  // the file written: dest_path_, or the file its link points to
  std::string temp_path_;    // until the file is committed or removed
  Existing existing_ = Existing::replace;
  std::uint64_t offset_ = 0;
};

}  // namespace tessconv::pdfw
