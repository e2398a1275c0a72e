/*
 * Finds a TIFF file's pages by testing NewSubfileType's reduced-resolution bit and reading past
 * every directory that has it.
 */
#include "tiffio/page_directories.h"

#include <cstdint>

namespace tessconv::tiffio {

bool is_reduced_resolution(TIFF* tif) {
  std::uint32_t type = 0;
  return TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &type) != 0 && (type & FILETYPE_REDUCEDIMAGE) != 0;
}

bool skip_reduced_resolution(TIFF* tif) {
  while (is_reduced_resolution(tif)) {
    if (!TIFFReadDirectory(tif)) return false;
  }
  return true;
}

}  // namespace tessconv::tiffio
