#include "tiffio/source_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tessconv::tiffio {

namespace {

// Large enough for a directory and the values it keeps beside it, small enough that the bytes
// read with a directory stored behind its page's strips (where most writers put it) cost little.
constexpr std::size_t kBuffer = 16 * 1024;

SourceFile* source(thandle_t h) { return static_cast<SourceFile*>(h); }

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t size) { return source(h)->read(buf, size); }
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seek_proc(thandle_t h, toff_t off, int whence) { return source(h)->seek(off, whence); }
int close_proc(thandle_t) { return 0; }  // the file is the SourceFile's to close
toff_t size_proc(thandle_t h) { return source(h)->size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

}  // namespace

SourceFile::~SourceFile() { close(); }

bool SourceFile::open(const std::string& path) {
  close();
  return file_.open(path);
}

void SourceFile::close() {
  file_.close();
  pos_ = 0;
  buffer_.clear();
  buffer_start_ = 0;
  buffer_length_ = 0;
}

TIFF* SourceFile::open_tiff(const char* name, const char* mode, TIFFOpenOptions* options) {
  if (!file_.is_open()) return nullptr;
  return TIFFClientOpenExt(name, mode, this, read_proc, write_proc, seek_proc, close_proc,
                           size_proc, map_proc, unmap_proc, options);
}

tmsize_t SourceFile::read(void* buf, tmsize_t size) {
  if (size <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buf);
  const auto want = static_cast<std::size_t>(size);
  if (pos_ >= buffer_start_ && pos_ - buffer_start_ <= buffer_length_ &&
      want <= buffer_length_ - (pos_ - buffer_start_)) {
    std::memcpy(out, buffer_.data() + (pos_ - buffer_start_), want);
    pos_ += want;
    return size;
  }
  std::size_t got = 0;
  if (want >= kBuffer / 2) {
    // A large read (a whole strip, say) goes straight to its destination.
    const std::int64_t n = file_.read_at(pos_, out, want);
    if (n < 0) return -1;
    got = static_cast<std::size_t>(n);
  } else {
    buffer_.resize(kBuffer);
    const std::int64_t n = file_.read_at(pos_, buffer_.data(), kBuffer);
    buffer_length_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (n < 0) return -1;
    buffer_start_ = pos_;
    got = std::min(want, buffer_length_);
    std::memcpy(out, buffer_.data(), got);
  }
  pos_ += got;
  return static_cast<tmsize_t>(got);
}

std::uint64_t SourceFile::seek(std::uint64_t offset, int whence) {
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = pos_;
  if (whence == SEEK_END) base = file_.size();
  pos_ = base + offset;
  return pos_;
}

}  // namespace tessconv::tiffio
