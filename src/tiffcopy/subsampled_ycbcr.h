// Pages of subsampled YCbCr (most old-style JPEG pages among them).
//
// libtiff decodes such a page only a strip or tile at a time: its rows come in blocks of
// several rows that share their chroma samples, so TIFFReadScanline refuses them ("Fractional
// scanline not read") and the byte arithmetic of the row and page-buffer routines does not
// apply. Where the source page's strips can be passed on whole (copy_whole_strips) the copy
// keeps the YCbCr data as it is; otherwise the page is decoded to RGB with libtiff's RGBA
// interface and written as an RGB page of 8-bit samples, in whatever layout the destination
// has, so that it reads back to exactly the pixels libtiff shows for the source.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <span>

#include "tiffcopy/copy_layout.h"

namespace tessconv {

// A contiguous YCbCr page whose chroma is subsampled (YCbCrSubSampling other than 1, 1).
bool is_subsampled_ycbcr(TIFF* in);

// Sets the destination page to RGB, 8 bits, 3 samples (no YCbCr tags) and writes the source
// page's pixels into it in the destination's `layout`. 1 on success, 0 with a report otherwise.
int copy_page_as_rgb(TIFF* in, TIFF* out, const CopyLayout& layout, std::uint32_t length,
                     std::uint32_t width);

// Gather step: the page's pixels as libtiff's RGBA interface decodes them, in the stored row
// order, as rows of 8-bit R, G, B.
int gather_rgb_pixels(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                      std::uint32_t width, std::uint16_t spp);

}  // namespace tessconv
