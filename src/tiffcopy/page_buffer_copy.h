// Copying a page through a buffer that holds all of it: a gather step fills the buffer from the
// source, a scatter step writes it to the destination. This is how pages change between strips
// and tiles, and between tiles of different sizes.
//
// The page buffer holds the source's rows one after the other, each its raster row size
// (TIFFRasterScanlineSize: all samples of the row, interleaved). Separate planes are spread
// into it and collected from it sample by sample; this needs whole-byte samples, so pages of
// fewer than 8 bits per sample (or of sizes that are not whole bytes) in separate planes with
// more than one sample are refused with a report. A plane of a one-sample page is the same as
// its contiguous rows and goes through the contiguous steps.
#pragma once

#include "tiffcopy/copy_routines.h"

namespace tessconv {

int copy_via_page_buffer(TIFF* in, TIFF* out, GatherStep gather, ScatterStep scatter,
                         std::uint32_t length, std::uint32_t width, std::uint16_t spp);

int gather_contig_strips(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                         std::uint32_t width, std::uint16_t spp);
int gather_separate_strips(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp);
int gather_contig_tiles(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                        std::uint32_t width, std::uint16_t spp);
int gather_separate_tiles(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                          std::uint32_t width, std::uint16_t spp);

int scatter_contig_strips(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                          std::uint32_t width, std::uint16_t spp);
int scatter_separate_strips(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                            std::uint32_t width, std::uint16_t spp);
int scatter_contig_tiles(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                         std::uint32_t width, std::uint16_t spp);
int scatter_separate_tiles(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp);

}  // namespace tessconv
