// A TIFF file read for libtiff through a buffer of our own. libtiff reads a directory a few bytes
// at a time (its entry count, its entries, each value stored outside them), every piece a seek
// and a read of its own when it reads the file itself: seven system calls a page before any
// strip is read. Here small reads come from one buffered read of the region, large ones (whole
// strips) go straight to their destination, and every read says where it reads, so no seek is
// ever made.
//
// Never memory-mapped: a source that another program cuts short while it is open would make
// every access to the mapped part past its new end kill the process with SIGBUS; reads just
// come back short, which libtiff reports as a read error.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tessconv::tiffio {

class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Opens `path` for reading; false when it cannot be opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return file_.is_open(); }

  // Hands the open file to libtiff (TIFFClientOpenExt with this object's procedures; `options`
  // may be null). The TIFF must be closed before this object is closed or destroyed.
  TIFF* open_tiff(const char* name, const char* mode, TIFFOpenOptions* options);

  // libtiff's procedures, public for them only.
  tmsize_t read(void* out, tmsize_t size);
  std::uint64_t seek(std::uint64_t offset, int whence);
  std::uint64_t size() const { return file_.size(); }

 private:
  platform::ReadOnlyFile file_;
  std::uint64_t pos_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffer_start_ = 0;
  std::size_t buffer_length_ = 0;
};

}  // namespace tessconv::tiffio
