/*
 * Makes one private folder per process on the first call to scratch_folder and registers its
 * removal at exit. The base is the first usable folder among $TESSCONV_FUZZ_SCRATCH, /dev/shm and
 * $TMPDIR, and /tmp otherwise. write_scratch_file and clear_scratch_folder both go through
 * scratch_folder, so either may be the call that creates it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "fuzz_targets.h"

namespace tessconv::fuzz {
namespace {

// Only an absolute path to an existing, writable folder is accepted; a null (unset) variable fails
// here.
bool writable_folder(const char* path) {
  struct stat st;
  return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         access(path, W_OK) == 0;
}

std::string pick_base() {
  const char* chosen = std::getenv("TESSCONV_FUZZ_SCRATCH");
  if (writable_folder(chosen)) return chosen;
  if (writable_folder("/dev/shm")) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return writable_folder(tmp) ? tmp : "/tmp";
}

std::string make_scratch_folder() {
  std::string pattern = pick_base() + "/tessconv-fuzz-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer rather
  // than the string's own data.
  if (mkdtemp(buf.data()) == nullptr) report_fault("cannot create a scratch folder");
  return buf.data();
}

// Null until first use; the string is never freed.
std::string* scratch = nullptr;

void remove_scratch_folder() {
  if (scratch == nullptr) return;
  std::error_code ec;
  std::filesystem::remove_all(*scratch, ec);
}

}  // namespace

const std::string& scratch_folder() {
  if (scratch == nullptr) {
    scratch = new std::string(make_scratch_folder());
    std::atexit(remove_scratch_folder);
  }
  return *scratch;
}

std::string write_scratch_file(const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, so a failed write and a failed flush both fail here.
  if (!out) report_fault("cannot write the scratch file " + path);
  return path;
}

void clear_scratch_folder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void report_fault(const std::string& what) {
  std::fprintf(stderr, "tessconv fuzz target: %s\n", what.c_str());
  std::fflush(stderr);
  // abort does not run atexit handlers, so after a fault the scratch folder is left in place.
  std::abort();
}

}  // namespace tessconv::fuzz
