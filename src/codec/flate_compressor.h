// Flate (zlib format, as /FlateDecode expects) compression with libdeflate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/scratch_bytes.h"

struct libdeflate_compressor;

namespace tessconv::pdfw {

class FlateCompressor {
 public:
  explicit FlateCompressor(int level = 6);
  ~FlateCompressor();
  FlateCompressor(const FlateCompressor&) = delete;
  FlateCompressor& operator=(const FlateCompressor&) = delete;

  // The zlib stream of `data`. Raises std::bad_alloc when memory is short.
  ScratchBytes compress(const std::uint8_t* data, std::size_t size);

 private:
  int level_;
  libdeflate_compressor* compressor_ = nullptr;
};

}  // namespace tessconv::pdfw
