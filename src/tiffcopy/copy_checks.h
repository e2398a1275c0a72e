// Checks shared by the copy routines: the sample layout of a page as libtiff reports it, the
// reports for layouts that cannot be copied safely, and buffers allocated with a report when
// they cannot be.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>

#include "tiffcopy/copy_buffers.h"

namespace tessconv {

// BitsPerSample and SamplesPerPixel with libtiff's defaults (1 and 1) for a missing tag.
struct SampleLayout {
  std::uint16_t bits = 1;
  std::uint16_t spp = 1;
  // Bytes of one sample; 0 when samples are not whole bytes.
  std::size_t sample_bytes() const { return bits % 8 == 0 ? bits / 8u : 0; }
};

inline SampleLayout sample_layout(TIFF* tif) {
  SampleLayout layout;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.spp);
  return layout;
}

inline std::size_t as_size(tmsize_t size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

// Separate planes are spread into the page buffer sample by sample, which takes whole bytes.
inline void report_unsplittable_planes(TIFF* tif, std::uint16_t bits) {
  TIFFError(TIFFFileName(tif), "Error, can't copy separate planes of %lu-bit samples",
            static_cast<unsigned long>(bits));
}

// The sizes libtiff gives for the page do not fit its width, samples and tiles.
inline void report_layout_mismatch(TIFF* tif) {
  TIFFError(TIFFFileName(tif), "Error, can't copy a page whose sizes do not match its layout");
}

// Allocates `buffer` with `size` bytes; false, with the report against `tif`, when it cannot.
inline bool allocate_buffer(TIFF* tif, std::size_t size, CopyBuffer* buffer) {
  if (buffer->allocate(size)) return true;
  TIFFError(TIFFFileName(tif), "Error, can't allocate a buffer of %lu bytes",
            static_cast<unsigned long>(size));
  return false;
}

}  // namespace tessconv
