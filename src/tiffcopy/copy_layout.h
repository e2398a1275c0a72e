// The layout of the pages of one copy. The copy keeps the layout of its source's first page
// (strips or tiles, planar configuration, rows per strip, tile size), so that the page loader
// reads every page of the copy the same way; that first page decides each undecided field,
// every later page of the file is copied into the same layout.
#pragma once

#include <tiffio.h>

#include <cstdint>

namespace tessconv {

struct CopyLayout {
  std::uint16_t out_compression = COMPRESSION_PACKBITS;
  std::int32_t out_tiled = -1;                 // 1 tiles, 0 strips, -1 undecided
  std::uint16_t out_planar_config = 65535;     // 1 contiguous, 2 separate, 65535 undecided
  std::uint32_t out_rows_per_strip = 0;        // 0 undecided
  std::uint32_t out_tile_width = 4294967295u;  // 4294967295 undecided
  std::uint32_t out_tile_length = 4294967295u;
};

}  // namespace tessconv
