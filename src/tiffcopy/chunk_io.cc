/*
 * Wrappers over libtiff's scanline and encoded-strip calls for the copy routines. Each turns a
 * negative libtiff result into a TIFFError naming the file and the row or strip, then returns
 * false, so callers only need to test a bool.
 */
#include "tiffcopy/chunk_io.h"

namespace tessconv {

bool read_row(TIFF* in, std::uint8_t* buffer, std::uint32_t row, std::uint16_t plane) {
  if (TIFFReadScanline(in, buffer, row, plane) < 0) {
    // The row is widened to unsigned long so it matches the %lu conversion whatever width
    // std::uint32_t has.
    TIFFError(TIFFFileName(in), "Error, can't read scanline %lu", static_cast<unsigned long>(row));
    return false;
  }
  return true;
}

bool write_row(TIFF* out, std::uint8_t* buffer, std::uint32_t row, std::uint16_t plane) {
  if (TIFFWriteScanline(out, buffer, row, plane) < 0) {
    TIFFError(TIFFFileName(out), "Error, can't write scanline %lu",
              static_cast<unsigned long>(row));
    return false;
  }
  return true;
}

bool write_strip(TIFF* out, std::uint32_t strip, std::uint8_t* data, std::size_t size) {
  if (TIFFWriteEncodedStrip(out, strip, data, static_cast<tmsize_t>(size)) < 0) {
    TIFFError(TIFFFileName(out), "Error, can't write strip %lu",
              static_cast<unsigned long>(strip));
    return false;
  }
  return true;
}

}  // namespace tessconv
