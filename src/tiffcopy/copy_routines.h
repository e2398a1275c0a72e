// How a page's pixel data is moved from the source to the destination: row by row, strip by
// strip, or through a buffer that holds the whole page (page_buffer_copy.h), chosen from the
// two sides' layouts (contiguous or separate planes, strips or tiles).
//
// Every routine returns 1 on success and 0 on failure; a failure is reported through TIFFError
// with the name of the file concerned (the destination for write failures, the source for all
// others) and every buffer is released on the way out.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <span>

#include "tiffcopy/copy_layout.h"
#include "tiffcopy/page_copier.h"

namespace tessconv {

// A routine that moves the page by rows or strips into the destination laid out as `layout`.
using CopyFn = int (*)(TIFF* in, TIFF* out, const CopyLayout& layout, std::uint32_t length,
                       std::uint32_t width, std::uint16_t spp);
// Fills the page buffer (contiguous rows of all samples) from the source.
using GatherStep = int (*)(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp);
// Writes the page buffer to the destination.
using ScatterStep = int (*)(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                            std::uint32_t width, std::uint16_t spp);

// A picked routine: either `copy` (a row or strip routine), or a gather and a scatter step run
// through copy_via_page_buffer. All null: no routine.
struct CopyRoutine {
  CopyFn copy = nullptr;
  GatherStep gather = nullptr;
  ScatterStep scatter = nullptr;

  explicit operator bool() const { return copy != nullptr || (gather && scatter); }
  bool operator==(const CopyRoutine&) const = default;
};

// Picks the routine for the current source page against the destination's `layout`. None, with
// a message line to `messages`, when the planar configurations differ at other than 8 bits per
// sample with more than one sample, or when no routine fits.
CopyRoutine pick_copy_routine(TIFF* in, const CopyLayout& layout, std::uint16_t bits,
                              std::uint16_t spp, const CopierMessages& messages);
int run_copy_routine(const CopyRoutine& routine, TIFF* in, TIFF* out, const CopyLayout& layout,
                     std::uint32_t length, std::uint32_t width, std::uint16_t spp);

// Whole encoded strips decoded and re-encoded one by one: both sides contiguous strips of the
// same rows per strip.
int copy_whole_strips(TIFF* in, TIFF* out, const CopyLayout& layout,
                      std::uint32_t length, std::uint32_t width, std::uint16_t spp);

// Row routines (TIFFReadScanline / TIFFWriteScanline).
int copy_rows_contig(TIFF* in, TIFF* out, const CopyLayout& layout,
                     std::uint32_t length, std::uint32_t width, std::uint16_t spp);
int copy_rows_separate(TIFF* in, TIFF* out, const CopyLayout& layout,
                       std::uint32_t length, std::uint32_t width, std::uint16_t spp);
int copy_rows_contig_to_separate(TIFF* in, TIFF* out, const CopyLayout& layout,
                                 std::uint32_t length, std::uint32_t width, std::uint16_t spp);
int copy_rows_separate_to_contig(TIFF* in, TIFF* out, const CopyLayout& layout,
                                 std::uint32_t length, std::uint32_t width, std::uint16_t spp);

}  // namespace tessconv
