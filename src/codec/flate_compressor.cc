#include "codec/flate_compressor.h"

#include <libdeflate.h>

#include <new>
#include <stdexcept>

namespace tessconv::pdfw {

FlateCompressor::FlateCompressor(int level) : level_(level) {}

FlateCompressor::~FlateCompressor() {
  if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

ScratchBytes FlateCompressor::compress(const std::uint8_t* data, std::size_t size) {
  // Made when first needed: its tables are hundreds of kilobytes, which a document whose images
  // all pass through never touches.
  if (compressor_ == nullptr) {
    compressor_ = libdeflate_alloc_compressor(level_);
    if (compressor_ == nullptr) throw std::bad_alloc();
  }
  ScratchBytes out(libdeflate_zlib_compress_bound(compressor_, size));
  const std::size_t written =
      libdeflate_zlib_compress(compressor_, data, size, out.data(), out.size());
  // The bound guarantees room, so this cannot happen short of a libdeflate fault.
  if (written == 0) throw std::runtime_error("Flate compression failed");
  out.resize(written);
  return out;
}

}  // namespace tessconv::pdfw
