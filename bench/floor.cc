// floor: the benchmark's reference cost of re-compressing TIFF pages.
//
//   floor OUT.bin IN.tif...
//
// Decodes every page of every input with libtiff and compresses each page's samples, as one
// zlib stream (what a PDF /FlateDecode stream holds), with libdeflate at level 6, appending the
// streams to OUT.bin. Samples stay in the file's own form: packed bits for bilevel pages, colour
// indices for palette pages, interleaved RGB for JPEG pages (the codec converts YCbCr).
// A converter that must re-compress a page cannot reasonably do less work than this.
// Prints one line: pages, decoded sample bytes, compressed bytes.

#include <libdeflate.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "floor: %s\n", message.c_str());
  std::exit(1);
}

// Decodes the current page through its strips; returns false when libtiff cannot read it that way.
bool decode_strips(TIFF* tif, std::vector<unsigned char>& samples) {
  if (TIFFIsTiled(tif)) return false;
  uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (compression == COMPRESSION_OJPEG) return false;
  if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  const tmsize_t strip_size = TIFFStripSize(tif);
  const uint32_t strips = TIFFNumberOfStrips(tif);
  if (strip_size <= 0 || strips == 0) return false;
  samples.resize(static_cast<size_t>(strip_size) * strips);
  size_t used = 0;
  for (uint32_t s = 0; s < strips; ++s) {
    const tmsize_t got = TIFFReadEncodedStrip(tif, s, samples.data() + used, strip_size);
    if (got < 0) return false;
    used += static_cast<size_t>(got);
  }
  samples.resize(used);
  return true;
}

void decode_rgba(TIFF* tif, std::vector<unsigned char>& samples) {
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> rgba(size_t{width} * height);
  if (!TIFFReadRGBAImageOriented(tif, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    fail("cannot decode a page");
  }
  samples.resize(rgba.size() * 3);
  for (size_t i = 0; i < rgba.size(); ++i) {
    samples[i * 3] = static_cast<unsigned char>(TIFFGetR(rgba[i]));
    samples[i * 3 + 1] = static_cast<unsigned char>(TIFFGetG(rgba[i]));
    samples[i * 3 + 2] = static_cast<unsigned char>(TIFFGetB(rgba[i]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: floor OUT.bin IN.tif...");
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) fail(std::string("cannot create ") + argv[1]);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  if (compressor == nullptr) fail("out of memory");

  std::vector<unsigned char> samples, compressed;
  uint64_t pages = 0, sample_bytes = 0, compressed_bytes = 0;
  for (int i = 2; i < argc; ++i) {
    TIFF* tif = TIFFOpen(argv[i], "r");
    if (tif == nullptr) fail(std::string("cannot open ") + argv[i]);
    do {
      if (!decode_strips(tif, samples)) decode_rgba(tif, samples);
      compressed.resize(libdeflate_zlib_compress_bound(compressor, samples.size()));
      const size_t size =
          libdeflate_zlib_compress(compressor, samples.data(), samples.size(), compressed.data(), compressed.size());
      if (size == 0) fail("compression failed");
      if (std::fwrite(compressed.data(), 1, size, out) != size) fail("write failed");
      ++pages;
      sample_bytes += samples.size();
      compressed_bytes += size;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
  }
  libdeflate_free_compressor(compressor);
  if (std::fclose(out) != 0) fail("write failed");
  std::printf("pages %llu samples %llu compressed %llu\n", static_cast<unsigned long long>(pages),
              static_cast<unsigned long long>(sample_bytes), static_cast<unsigned long long>(compressed_bytes));
  return 0;
}
