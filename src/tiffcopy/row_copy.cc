// The routines that move a page row by row, and whole strips at a time.

#include <algorithm>
#include <cstring>

#include "tiffcopy/chunk_io.h"
#include "tiffcopy/copy_buffers.h"
#include "tiffcopy/copy_checks.h"
#include "tiffcopy/copy_routines.h"
#include "tiffcopy/sample_blocks.h"

namespace tessconv {
namespace {

// One row buffer serves both sides: it is as large as the larger scanline, so neither the
// read nor the write can pass its end whatever the two files claim.
bool allocate_row_buffer(TIFF* in, TIFF* out, CopyBuffer* buffer) {
  const std::size_t size =
      std::max(as_size(TIFFScanlineSize(in)), as_size(TIFFScanlineSize(out)));
  return allocate_buffer(in, size, buffer);
}

// Whole-byte samples for splitting contiguous rows into planes or joining planes into rows:
// the sample size, or 0 (reported) when the page cannot be split that way or its scanlines are
// too short for width samples.
std::size_t splittable_sample_bytes(TIFF* in, std::uint32_t width, std::uint16_t spp,
                                    TIFF* contiguous, TIFF* separate) {
  const SampleLayout layout = sample_layout(in);
  const std::size_t sample_bytes = layout.sample_bytes();
  if (sample_bytes == 0) {
    report_unsplittable_planes(in, layout.bits);
    return 0;
  }
  std::size_t plane_row = 0;
  std::size_t pixel_row = 0;
  if (!multiply_size(width, sample_bytes, &plane_row) ||
      !multiply_size(plane_row, spp, &pixel_row) ||
      as_size(TIFFScanlineSize(contiguous)) < pixel_row ||
      as_size(TIFFScanlineSize(separate)) < plane_row) {
    report_layout_mismatch(in);
    return 0;
  }
  return sample_bytes;
}

}  // namespace

int copy_whole_strips(TIFF* in, TIFF* out, const CopyLayout& layout,
                      std::uint32_t length, std::uint32_t /*width*/, std::uint16_t /*spp*/) {
  const std::size_t strip_size = as_size(TIFFStripSize(in));
  CopyBuffer strip_buffer;
  if (!strip_buffer.allocate(strip_size)) {
    TIFFError(TIFFFileName(in), "Error, can't allocate memory buffer of size %lu to read strips",
              static_cast<unsigned long>(strip_size));
    return 0;
  }
  const std::uint32_t strips = TIFFNumberOfStrips(in);
  const std::uint32_t rows_per_strip = layout.out_rows_per_strip;
  std::uint64_t first_row = 0;
  for (std::uint32_t strip = 0; strip < strips && first_row < length; ++strip) {
    std::size_t count = strip_size;
    if (first_row + rows_per_strip > length) {
      count = as_size(TIFFVStripSize(in, static_cast<std::uint32_t>(length - first_row)));
    }
    if (count == 0 || count > strip_size) {
      report_layout_mismatch(in);
      return 0;
    }
    // Size -1, the whole strip (`count` bytes, at most the buffer's size): given an explicit
    // size, libtiff reads an uncompressed strip of a source it has not mapped straight from the
    // file, past the strip's byte count.
    const tmsize_t got = TIFFReadEncodedStrip(in, strip, strip_buffer.data(), -1);
    if (got < 0) {
      TIFFError(TIFFFileName(in), "Error, can't read strip %lu", static_cast<unsigned long>(strip));
      return 0;
    }
    // A strip that decodes short leaves zeros behind it, never the previous strip's bytes.
    if (static_cast<std::size_t>(got) < count) {
      std::memset(strip_buffer.data() + got, 0, count - static_cast<std::size_t>(got));
    }
    if (!write_strip(out, strip, strip_buffer.data(), count)) return 0;
    first_row += rows_per_strip;
  }
  return 1;
}

int copy_rows_contig(TIFF* in, TIFF* out, const CopyLayout& /*layout*/,
                     std::uint32_t length, std::uint32_t /*width*/, std::uint16_t /*spp*/) {
  CopyBuffer row_buffer;
  if (!allocate_row_buffer(in, out, &row_buffer)) return 0;
  for (std::uint32_t row = 0; row < length; ++row) {
    if (!read_row(in, row_buffer.data(), row, 0) || !write_row(out, row_buffer.data(), row, 0)) {
      return 0;
    }
  }
  return 1;
}

int copy_rows_separate(TIFF* in, TIFF* out, const CopyLayout& /*layout*/,
                       std::uint32_t length, std::uint32_t /*width*/, std::uint16_t spp) {
  CopyBuffer row_buffer;
  if (!allocate_row_buffer(in, out, &row_buffer)) return 0;
  for (std::uint16_t s = 0; s < spp; ++s) {
    for (std::uint32_t row = 0; row < length; ++row) {
      if (!read_row(in, row_buffer.data(), row, s) || !write_row(out, row_buffer.data(), row, s)) {
        return 0;
      }
    }
  }
  return 1;
}

int copy_rows_contig_to_separate(TIFF* in, TIFF* out, const CopyLayout& layout,
                                 std::uint32_t length, std::uint32_t width, std::uint16_t spp) {
  // With one sample the plane is the row itself, whatever its bits per sample.
  if (spp <= 1) return copy_rows_contig(in, out, layout, length, width, spp);
  const std::size_t sample_bytes = splittable_sample_bytes(in, width, spp, in, out);
  if (sample_bytes == 0) return 0;
  CopyBuffer source_row;
  CopyBuffer plane_row;
  if (!allocate_row_buffer(in, in, &source_row) || !allocate_row_buffer(out, out, &plane_row)) {
    return 0;
  }
  // Each source row is read once per plane.
  for (std::uint16_t s = 0; s < spp; ++s) {
    for (std::uint32_t row = 0; row < length; ++row) {
      if (!read_row(in, source_row.data(), row, 0)) return 0;
      take_sample_plane(plane_row.data(), source_row.data() + s * sample_bytes, 1, width, 0, 0,
                        spp, sample_bytes);
      if (!write_row(out, plane_row.data(), row, s)) return 0;
    }
  }
  return 1;
}

int copy_rows_separate_to_contig(TIFF* in, TIFF* out, const CopyLayout& layout,
                                 std::uint32_t length, std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return copy_rows_contig(in, out, layout, length, width, spp);
  const std::size_t sample_bytes = splittable_sample_bytes(in, width, spp, out, in);
  if (sample_bytes == 0) return 0;
  CopyBuffer plane_row;
  CopyBuffer pixel_row;
  if (!allocate_row_buffer(in, in, &plane_row) || !allocate_row_buffer(out, out, &pixel_row)) {
    return 0;
  }
  for (std::uint32_t row = 0; row < length; ++row) {
    for (std::uint16_t s = 0; s < spp; ++s) {
      if (!read_row(in, plane_row.data(), row, s)) return 0;
      put_sample_plane(pixel_row.data() + s * sample_bytes, plane_row.data(), 1, width, 0, 0, spp,
                       sample_bytes);
    }
    if (!write_row(out, pixel_row.data(), row, 0)) return 0;
  }
  return 1;
}

}  // namespace tessconv
