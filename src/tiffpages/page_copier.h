// Copies one page (image directory) of an open TIFF into an open TIFF being written: the page's
// tags, PackBits compression, and its pixel data moved by one of the copy routines
// (copy_routines.h). extract_tiff_pages (tiff_analysis.h) drives it page by page.
//
// libtiff decodes the source's compression and encodes the destination's; the copier only ever
// handles uncompressed sample bytes.
#pragma once

#include <tiffio.h>

#include <array>
#include <cstdint>

namespace tessconv {

// The copier's choices for one source file. reset_copy_state() before the file's first page;
// the first page fills the undecided fields and every later page of the file uses them.
struct CopyState {
  std::uint16_t out_compression = COMPRESSION_PACKBITS;
  std::int32_t out_tiled = -1;                 // 1 tiles, 0 strips, -1 undecided
  std::uint16_t out_planar_config = 65535;     // 1 contiguous, 2 separate, 65535 undecided
  std::uint32_t out_rows_per_strip = 0;        // 0 undecided
  std::uint32_t out_tile_width = 4294967295u;  // 4294967295 undecided
  std::uint32_t out_tile_length = 4294967295u;
};

extern CopyState copy_state;
void reset_copy_state();

// Numbers the copied pages that carry a PageNumber tag, over every copy the process writes;
// never reset by the copier.
extern std::uint32_t page_number_counter;

// Copies the current page of `in` into the current directory of `out` (which the caller then
// finishes with TIFFWriteDirectory): its geometry and samples, PackBits compression, its
// Orientation as it stands (the raster is copied unturned), and the tags listed below.
// 1 when the tags and all pixel data were copied; 0 otherwise, with the destination page's
// tags set but its pixel data incomplete.
int copy_tiff_image(TIFF* in, TIFF* out);

// A tag copied as it stands; count 65535 stands for a variable count.
struct CopiedTag {
  std::uint32_t tag;
  std::uint16_t count;
  TIFFDataType type;
};
inline constexpr std::uint16_t kVariableCount = 65535;

extern const std::array<CopiedTag, 33> copied_tags;

// Copies one tag from `in` to `out` by its field type and count; nothing when `in` lacks it.
// An unsupported type is reported through TIFFError and skipped.
void copy_tag_value(TIFF* in, TIFF* out, std::uint32_t tag, std::uint16_t count,
                    TIFFDataType type);

}  // namespace tessconv
