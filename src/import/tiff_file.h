// An open TIFF file (or an in-memory TIFF) read through libtiff, with libtiff's messages kept
// instead of printed: the first error since the last clear_error() is what a failed load reports.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tiffio/source_file.h"

namespace tessconv::pdfw {

class TiffFile {
 public:
  TiffFile() = default;
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // Opens a file for reading. False, with error() set, when libtiff cannot open it as a TIFF.
  bool open(const std::string& path);
  // Opens bytes held by the caller (they must outlive this object). `mode` is libtiff's: "r" to
  // read, "w" to write a new TIFF into `*out` (which then receives the whole file).
  bool open_memory(const std::vector<std::uint8_t>* in, std::vector<std::uint8_t>* out,
                   const char* mode);
  void close();

  TIFF* tiff() const { return tif_; }
  const std::string& error() const { return error_; }
  void clear_error() { error_.clear(); }
  // How many warnings libtiff has given since the file was opened.
  int warnings() const { return warnings_; }

  // The callbacks libtiff reaches through its client data; public for those callbacks only.
  void note_error(const char* module, const char* text);
  void note_warning() { ++warnings_; }
  struct MemoryStream {
    const std::vector<std::uint8_t>* in = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
    std::uint64_t pos = 0;
  };
 private:
  TIFF* tif_ = nullptr;
  std::string error_;
  int warnings_ = 0;
  MemoryStream memory_;
  tiffio::SourceFile file_;
};

}  // namespace tessconv::pdfw
