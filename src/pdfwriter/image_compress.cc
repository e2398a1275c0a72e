/*
 * Compresses a raster's samples into one zlib-wrapped Deflate stream at level 6. Each call makes
 * its own libdeflate compressor, and the unique_ptr's deleter frees it on every way out, including
 * a throw.
 */
#include "pdfwriter/image_compress.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace tessconv::pdfw {

namespace {

constexpr int kFlateLevel = 6;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

EncodedData compress_raster(const SampleRaster& raster) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kFlateLevel));
  if (!compressor) throw std::bad_alloc();
  EncodedData out;
  out.filter = "FlateDecode";
  // The buffer is sized to libdeflate's worst-case bound for this input, so the compress call has
  // room for its output; the resize after it trims to the bytes written.
  out.bytes.resize(libdeflate_zlib_compress_bound(compressor.get(), raster.samples.size()));
  const std::size_t n = libdeflate_zlib_compress(compressor.get(), raster.samples.data(),
                                                 raster.samples.size(), out.bytes.data(),
                                                 out.bytes.size());
  out.bytes.resize(n);
  return out;
}

}  // namespace tessconv::pdfw
