/*
 * Writes a document into a temporary file made beside the destination, or beside the file a
 * symbolic-link destination points to, and moves it onto that name only once it is complete. Calls
 * go open, write, then complete and commit, or finish. A failure in these raises PdfError
 * kPdfErrWrite once the temporary file is removed. abandon(), which the destructor also runs,
 * discards whatever is left.
 */
#include "pdf/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pdf/error.h"
#include "platform/platform.h"

namespace tessconv::pdfw {

namespace {

// Large sequential writes: the file is only ever appended to.
constexpr std::size_t kBufferSize = 256 * 1024;

// A destination is replaceable when nothing is under its name yet or a regular file is; when it
// is not, `problem` says why.
bool destination_replaceable(const std::string& dest_path, std::string* problem) {
  std::error_code ec;
  const auto status = std::filesystem::status(platform::file_system_path(dest_path), ec);
  // A missing name is checked before ec, so it counts as replaceable whatever ec holds.
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (ec) {
    *problem = ec.message();
    return false;
  }
  if (status.type() == std::filesystem::file_type::regular) return true;
  *problem = status.type() == std::filesystem::file_type::directory ? std::strerror(EISDIR)
                                                                       : "not a regular file";
  return false;
}

}  // namespace

PdfOutput::~PdfOutput() { abandon(); }

bool PdfOutput::open(const std::string& dest_path, Existing existing, std::string* problem) {
  // Reopening first discards any earlier unfinished temporary file.
  abandon();
  std::string why;
  if (problem == nullptr) problem = &why;
  if (dest_path.empty()) {
    *problem = std::strerror(ENOENT);
    return false;
  }
  if (!destination_replaceable(dest_path, problem)) return false;
  std::string target_path;
  errno = 0;
  // errno is cleared first so that a failure which leaves it at 0 can be told apart. ELOOP is
  // reported in that case.
  if (!platform_.link_target(dest_path, &target_path)) {
    const int error = errno;
    *problem = std::strerror(error != 0 ? error : ELOOP);
    return false;
  }
  std::string temp_path;
  errno = 0;
  std::FILE* file = platform_.create_temp_file(target_path, &temp_path);
  if (file == nullptr) {
    const int error = errno;
    *problem = error != 0 ? std::strerror(error) : "the temporary file could not be created";
    return false;
  }
  // setvbuf must come before the first write on the stream.
  std::setvbuf(file, nullptr, _IOFBF, kBufferSize);
  file_ = file;
  dest_path_ = dest_path;
  target_path_ = target_path;
  temp_path_ = temp_path;
  existing_ = existing;
  offset_ = 0;
  return true;
}

void PdfOutput::write(std::string_view bytes) {
  write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void PdfOutput::write(const std::uint8_t* data, std::size_t size) {
  if (file_ == nullptr) fail_write("the output file is not open");
  if (size == 0) return;
  // offset_ advances only after a full write, since fail_write throws.
  if (std::fwrite(data, 1, size, file_) != size) fail_write(std::strerror(errno));
  offset_ += size;
}

void PdfOutput::complete() {
  if (file_ == nullptr) fail_write("the output file is not open");
  std::FILE* file = file_;
  // file_ is cleared before anything can fail, so a later abandon() does not close the stream
  // again. temp_path_ stays for commit().
  file_ = nullptr;
  errno = 0;
  // On the disk before it takes the destination's name, which may hold a finished file of the
  // user's until then.
  const bool flushed = platform_.flush_to_disk(file) && !std::ferror(file);
  const int flush_errno = errno;
  const bool closed = std::fclose(file) == 0;
  // The errno reported is that of the step that failed first: the flush's if it failed, otherwise
  // fclose's.
  const int error = flushed ? errno : flush_errno;
  if (!flushed || !closed) {
    remove_temp_file();
    fail_write(error != 0 ? std::strerror(error) : "flushing or closing failed");
  }
}

bool PdfOutput::commit() {
  // commit() needs complete() to have run and the temporary file to still exist.
  if (file_ != nullptr || temp_path_.empty()) fail_write("the output file is not complete");
  using Move = platform::Platform::MoveOutcome;
  errno = 0;
  const Move moved =
      existing_ == Existing::replace
          ? (platform_.replace_file(temp_path_, target_path_) ? Move::moved : Move::failed)
          : platform_.move_file_if_absent(temp_path_, target_path_);
  const int move_errno = errno;
  if (moved != Move::moved) {
    remove_temp_file();
    // This is not an error: the temporary file is gone and the existing file is left untouched.
    if (moved == Move::name_taken) return false;
    fail_write(move_errno != 0 ? std::strerror(move_errno)
                               : "moving the finished file onto its name failed");
  }
  platform_.forget_temp_file(temp_path_);
  // Clearing the path makes a later abandon(), as in the destructor, leave the committed file
  // alone.
  temp_path_.clear();
  return true;
}

void PdfOutput::abandon() {
  // The result of fclose is ignored, so abandon() reports nothing.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) remove_temp_file();
}

void PdfOutput::remove_temp_file() {
  platform_.delete_file(temp_path_);
  platform_.forget_temp_file(temp_path_);
  temp_path_.clear();
}

void PdfOutput::fail_write(const char* what) {
  throw PdfError(kPdfErrWrite, "Couldn't write the output file " + dest_path_ + ": " + what);
}

}  // namespace tessconv::pdfw
