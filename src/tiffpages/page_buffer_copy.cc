/*
 * Copies one page's pixels between two TIFFs through a single zero-filled buffer that holds the
 * whole image as raster rows. copy_via_page_buffer sizes that buffer from the input's raster
 * scanline and requires the output to use the same row size. It then runs a gather step that fills
 * the buffer from the input and a scatter step that writes it to the output. Each gather or
 * scatter handles one layout: strips or tiles, with contiguous or separate planes. The separate
 * ones hand single-sample images to their contiguous siblings; otherwise they interleave or split
 * planes through a buffer of one row, strip or tile. Every step checks the file's sizes against
 * the page buffer before touching it, and returns 0 after reporting the problem.
 */
#include "tiffpages/page_buffer_copy.h"

#include <algorithm>
#include <cstring>

#include "tiffpages/copy_buffers.h"
#include "tiffpages/copy_checks.h"
#include "tiffpages/sample_blocks.h"

namespace tessconv {
namespace {

// True when `length` rows of `row_bytes` fit the page buffer.
bool page_holds(std::span<std::uint8_t> page, std::size_t row_bytes, std::uint32_t length) {
  // The product is checked for overflow first, so a huge claimed length cannot wrap to a small
  // size that passes the comparison.
  std::size_t need = 0;
  return multiply_size(row_bytes, length, &need) && need <= page.size();
}

bool tile_size(TIFF* tif, std::uint32_t* tile_width, std::uint32_t* tile_length) {
  *tile_width = 0;
  *tile_length = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, tile_width);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, tile_length);
  return *tile_width > 0 && *tile_length > 0;
}

// Contiguous rows as the page buffer holds them: the scanline must be the raster row (it is
// not for subsampled YCbCr, whose rows are not whole in the buffer's sense).
std::size_t contiguous_row_bytes(TIFF* tif) {
  const std::size_t scanline = as_size(TIFFScanlineSize(tif));
  // A 0 result makes every caller report a layout mismatch.
  return scanline == as_size(TIFFRasterScanlineSize(tif)) ? scanline : 0;
}

// Tile columns of contiguous pixels must start on a byte, or the tile rows cannot be placed
// in the page rows byte by byte.
bool tile_columns_on_bytes(TIFF* tif, std::uint32_t tile_width) {
  const SampleLayout layout = sample_layout(tif);
  const unsigned pixel_bits_mod8 = (static_cast<unsigned>(layout.bits) * layout.spp) % 8u;
  // A tile column starts at tile_width × pixel bits, which falls on a byte when that product is a
  // multiple of 8, and only the residues mod 8 decide that. For 4-bit gray and 12-pixel tiles, (12
  // % 8) × 4 % 8 = 0, a 6-byte step, so it is accepted. For 1-bit gray and 12-pixel tiles, 4 × 1 %
  // 8 = 4, so it is rejected.
  return (tile_width % 8u) * pixel_bits_mod8 % 8u == 0;
}

// The checked geometry of a tiled page: tile rows of `tile_row` bytes, `tile_bytes` per tile.
struct TileGeometry {
  std::uint32_t tile_width = 0;
  std::uint32_t tile_length = 0;
  // One tile row in bytes as libtiff computes it; tile_geometry keeps tile_row × tile_length
  // within tile_bytes.
  std::size_t tile_row = 0;
  std::size_t tile_bytes = 0;
};

// `expected_tile_row`: the tile row size the layout implies, or 0 to take libtiff's.
bool tile_geometry(TIFF* tif, std::size_t expected_tile_row, TileGeometry* g) {
  if (!tile_size(tif, &g->tile_width, &g->tile_length)) return false;
  g->tile_row = as_size(TIFFTileRowSize(tif));
  g->tile_bytes = as_size(TIFFTileSize(tif));
  if (g->tile_row == 0) return false;
  // Separate-plane callers pass tile_width × sample_bytes, so libtiff's tile row must hold exactly
  // one plane's samples.
  if (expected_tile_row != 0 && g->tile_row != expected_tile_row) return false;
  std::size_t need = 0;
  // Rows copied into or out of a tile then never reach past tile_bytes, and an overflowing product
  // is refused.
  return multiply_size(g->tile_row, g->tile_length, &need) && need <= g->tile_bytes;
}

// Separate planes in the page buffer: rows of width x spp samples of `sample_bytes` bytes.
// Returns the row size, 0 when the file's sizes disagree with that.
std::size_t separate_pixel_row(TIFF* tif, std::uint32_t width, std::uint16_t spp,
                               std::size_t sample_bytes) {
  std::size_t plane_row = 0;
  std::size_t pixel_row = 0;
  if (!multiply_size(width, sample_bytes, &plane_row) ||
      !multiply_size(plane_row, spp, &pixel_row)) {
    return 0;
  }
  // Example: width 100, 2-byte samples and 3 samples per pixel give 200-byte plane rows and a
  // 600-byte pixel row. That row is accepted only if libtiff's raster scanline is also 600.
  return pixel_row == as_size(TIFFRasterScanlineSize(tif)) ? pixel_row : 0;
}

std::uint32_t band_rows(std::uint64_t row, std::uint32_t band, std::uint32_t length) {
  // Gives the rows of the band that starts at `row`, cut at the image's bottom; callers keep row <
  // length. With length 1000 and 256-row bands, the band at row 768 has 232 rows.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(band, length - row));
}

}  // namespace

int copy_via_page_buffer(TIFF* in, TIFF* out, GatherStep gather, ScatterStep scatter,
                         std::uint32_t length, std::uint32_t width, std::uint16_t spp) {
  // The input's raster scanline sets the page row. A zero row, a zero length, or a page larger
  // than kMaxCopyBuffer is refused before anything is allocated.
  const std::size_t row_bytes = as_size(TIFFRasterScanlineSize(in));
  std::size_t size = 0;
  if (row_bytes == 0 || length == 0 || !multiply_size(row_bytes, length, &size) ||
      size > kMaxCopyBuffer) {
    TIFFError(TIFFFileName(in), "Error, no space for image buffer");
    return 0;
  }
  // Both sides must agree on the row they exchange through the buffer.
  if (as_size(TIFFRasterScanlineSize(out)) != row_bytes) {
    report_layout_mismatch(out);
    return 0;
  }
  // The page comes zeroed from CopyBuffer, so bytes a gather leaves unwritten reach the output as
  // zeros.
  CopyBuffer page;
  if (!page.allocate(size)) {
    TIFFError(TIFFFileName(in), "Error, can't allocate space for image buffer");
    return 0;
  }
  // Gather fills the whole page before scatter writes anything, so a failing gather returns 0 with
  // nothing written.
  if (!gather(in, page.span(), length, width, spp)) return 0;
  return scatter(out, page.span(), length, width, spp);
}

int gather_contig_strips(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                         std::uint32_t /*width*/, std::uint16_t /*spp*/) {
  const std::size_t row_bytes = contiguous_row_bytes(in);
  // page_holds bounds every row * row_bytes in the loop below by page.size().
  if (row_bytes == 0 || !page_holds(page, row_bytes, length)) {
    report_layout_mismatch(in);
    return 0;
  }
  for (std::uint32_t row = 0; row < length; ++row) {
    // Rows are read in order from sample 0, and any negative result stops the copy.
    if (TIFFReadScanline(in, page.data() + row * row_bytes, row, 0) < 0) {
      TIFFError(TIFFFileName(in), "Error, can't read scanline %lu", static_cast<unsigned long>(row));
      return 0;
    }
  }
  return 1;
}

int gather_separate_strips(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp) {
  // With one sample per pixel, separate and contiguous planes are the same bytes.
  if (spp <= 1) return gather_contig_strips(in, page, length, width, spp);
  const SampleLayout layout = sample_layout(in);
  const std::size_t sample_bytes = layout.sample_bytes();
  // A sample size of 0 from sample_layout means the planes cannot be split byte-wise.
  if (sample_bytes == 0) {
    report_unsplittable_planes(in, layout.bits);
    return 0;
  }
  const std::size_t pixel_row = separate_pixel_row(in, width, spp, sample_bytes);
  const std::size_t plane_row = as_size(TIFFScanlineSize(in));
  // Each plane's scanline must be exactly width × sample_bytes, one spp-th of the pixel row, or
  // the samples below would land in the wrong places.
  if (pixel_row == 0 || plane_row * spp != pixel_row || !page_holds(page, pixel_row, length)) {
    report_layout_mismatch(in);
    return 0;
  }
  CopyBuffer row_buffer;
  // This one plane row is reused for every row and every sample.
  if (!row_buffer.allocate(plane_row)) {
    report_no_buffer(in, plane_row);
    return 0;
  }
  for (std::uint32_t row = 0; row < length; ++row) {
    std::uint8_t* row_start = page.data() + row * pixel_row;
    for (std::uint16_t s = 0; s < spp; ++s) {
      if (TIFFReadScanline(in, row_buffer.data(), row, s) < 0) {
        TIFFError(TIFFFileName(in), "Error, can't read scanline %lu",
                  static_cast<unsigned long>(row));
        return 0;
      }
      // The plane's row goes to the page row offset by s samples, as one row of width samples with
      // no skips; spp and sample_bytes are passed to describe the pixel layout.
      put_sample_plane(row_start + s * sample_bytes, row_buffer.data(), 1, width, 0, 0, spp,
                       sample_bytes);
    }
  }
  return 1;
}

int gather_contig_tiles(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                        std::uint32_t width, std::uint16_t /*spp*/) {
  const std::size_t row_bytes = contiguous_row_bytes(in);
  TileGeometry tiles;
  // Contiguous tiles must match the page's row layout, start each column on a byte, and fit the
  // page.
  if (row_bytes == 0 || !tile_geometry(in, 0, &tiles) ||
      !tile_columns_on_bytes(in, tiles.tile_width) || !page_holds(page, row_bytes, length)) {
    report_layout_mismatch(in);
    return 0;
  }
  CopyBuffer tile;
  if (!tile.allocate(tiles.tile_bytes)) {
    report_no_buffer(in, tiles.tile_bytes);
    return 0;
  }
  // row is 64-bit so that adding tile_length cannot wrap around below length.
  for (std::uint64_t row = 0; row < length; row += tiles.tile_length) {
    const std::uint32_t rows = band_rows(row, tiles.tile_length, length);
    std::uint8_t* band = page.data() + row * row_bytes;
    std::size_t offset = 0;
    // offset advances one tile row per tile column. Stopping at row_bytes as well as at width
    // keeps offset inside the page row.
    for (std::uint64_t col = 0; col < width && offset < row_bytes;
         col += tiles.tile_width, offset += tiles.tile_row) {
      if (TIFFReadTile(in, tile.data(), static_cast<std::uint32_t>(col),
                       static_cast<std::uint32_t>(row), 0, 0) < 0) {
        TIFFError(TIFFFileName(in), "Error, can't read tile at %lu %lu",
                  static_cast<unsigned long>(col), static_cast<unsigned long>(row));
        return 0;
      }
      // The right-hand column of tiles is clipped to the image: only its first bytes count.
      const std::size_t part = std::min(tiles.tile_row, row_bytes - offset);
      // The skips make the strides row_bytes in the page and tile_row in the tile. Example: 8-bit
      // gray, width 1000, 256-pixel tiles: the last column starts at offset 768 and copies 232
      // bytes per row, skipping 768 in the page and 24 in the tile. Only `rows` rows are copied
      // from the bottom band.
      copy_block(band + offset, tile.data(), rows, part,
                 static_cast<std::ptrdiff_t>(row_bytes - part),
                 static_cast<std::ptrdiff_t>(tiles.tile_row - part));
    }
  }
  return 1;
}

int gather_separate_tiles(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                          std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return gather_contig_tiles(in, page, length, width, spp);
  const SampleLayout layout = sample_layout(in);
  const std::size_t sample_bytes = layout.sample_bytes();
  if (sample_bytes == 0) {
    report_unsplittable_planes(in, layout.bits);
    return 0;
  }
  const std::size_t pixel_row = separate_pixel_row(in, width, spp, sample_bytes);
  TileGeometry tiles;
  std::size_t tile_row = 0;
  // tile_size runs first to get tile_width, so tile_geometry can demand a tile row of exactly
  // tile_width × sample_bytes.
  if (pixel_row == 0 || !tile_size(in, &tiles.tile_width, &tiles.tile_length) ||
      !multiply_size(tiles.tile_width, sample_bytes, &tile_row) ||
      !tile_geometry(in, tile_row, &tiles) || !page_holds(page, pixel_row, length)) {
    report_layout_mismatch(in);
    return 0;
  }
  CopyBuffer tile;
  if (!tile.allocate(tiles.tile_bytes)) {
    report_no_buffer(in, tiles.tile_bytes);
    return 0;
  }
  // One pixel's bytes in the page, the stride between tile columns there: a column at pixel col
  // starts col × pixel_bytes into the band.
  const std::size_t pixel_bytes = sample_bytes * spp;
  for (std::uint64_t row = 0; row < length; row += tiles.tile_length) {
    const std::uint32_t rows = band_rows(row, tiles.tile_length, length);
    std::uint8_t* band = page.data() + row * pixel_row;
    for (std::uint64_t col = 0; col < width; col += tiles.tile_width) {
      // The last tile column holds only width - col pixels of the image.
      const auto samples =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(tiles.tile_width, width - col));
      for (std::uint16_t s = 0; s < spp; ++s) {
        if (TIFFReadTile(in, tile.data(), static_cast<std::uint32_t>(col),
                         static_cast<std::uint32_t>(row), 0, s) < 0) {
          TIFFError(TIFFFileName(in), "Error, can't read tile at %lu %lu, sample %lu",
                    static_cast<unsigned long>(col), static_cast<unsigned long>(row),
                    static_cast<unsigned long>(s));
          return 0;
        }
        // Plane s of this tile goes to the band at pixel col, shifted by s samples. After each of
        // `rows` rows, the page skips the rest of its pixel row and the tile skips the rest of its
        // tile row. Example: width 1000, 256-wide tiles, 1-byte samples, spp 3: at col 768 there
        // are 232 samples, the page skip is 3000 - 696 = 2304 and the tile skip is 24.
        put_sample_plane(band + col * pixel_bytes + s * sample_bytes, tile.data(), rows, samples,
                         static_cast<std::ptrdiff_t>(pixel_row - samples * pixel_bytes),
                         static_cast<std::ptrdiff_t>(tiles.tile_row - samples * sample_bytes),
                         spp, sample_bytes);
      }
    }
  }
  return 1;
}

int scatter_contig_strips(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                          std::uint32_t /*width*/, std::uint16_t /*spp*/) {
  const std::size_t row_bytes = contiguous_row_bytes(out);
  if (row_bytes == 0 || !page_holds(page, row_bytes, length)) {
    report_layout_mismatch(out);
    return 0;
  }
  std::uint32_t rows_per_strip = 0;
  TIFFGetFieldDefaulted(out, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  // A RowsPerStrip of 0 puts the whole page in one strip; a value above length does the same
  // through band_rows.
  if (rows_per_strip == 0) rows_per_strip = length;
  std::size_t position = 0;
  std::uint32_t strip = 0;
  for (std::uint64_t row = 0; row < length; row += rows_per_strip, ++strip) {
    const std::uint32_t rows = band_rows(row, rows_per_strip, length);
    // TIFFVStripSize gives the bytes of a strip of `rows` rows. Strips are written back to back
    // from the page, and the check keeps each one within what is left of it. Example: 1000 rows at
    // 300 per strip give strips 0 to 3, with 300, 300, 300 and 100 rows.
    const std::size_t size = as_size(TIFFVStripSize(out, rows));
    if (size == 0 || size > page.size() - position) {
      report_layout_mismatch(out);
      return 0;
    }
    if (TIFFWriteEncodedStrip(out, strip, page.data() + position, static_cast<tmsize_t>(size)) <
        0) {
      TIFFError(TIFFFileName(out), "Error, can't write strip %lu",
                static_cast<unsigned long>(strip));
      return 0;
    }
    position += size;
  }
  return 1;
}

int scatter_separate_strips(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                            std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return scatter_contig_strips(out, page, length, width, spp);
  const SampleLayout layout = sample_layout(out);
  const std::size_t sample_bytes = layout.sample_bytes();
  if (sample_bytes == 0) {
    report_unsplittable_planes(out, layout.bits);
    return 0;
  }
  const std::size_t pixel_row = separate_pixel_row(out, width, spp, sample_bytes);
  const std::size_t plane_row = as_size(TIFFScanlineSize(out));
  // This is the same plane-row check as in gather_separate_strips, so take_sample_plane reads
  // whole rows of the page.
  if (pixel_row == 0 || plane_row * spp != pixel_row || !page_holds(page, pixel_row, length)) {
    report_layout_mismatch(out);
    return 0;
  }
  std::uint32_t rows_per_strip = 0;
  TIFFGetFieldDefaulted(out, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  if (rows_per_strip == 0) rows_per_strip = length;
  // This is a full strip's size. The last, shorter strip of each plane writes only the first
  // `size` bytes of this reused buffer.
  const std::size_t strip_bytes = as_size(TIFFStripSize(out));
  CopyBuffer strip_buffer;
  if (!strip_buffer.allocate(strip_bytes)) {
    report_no_buffer(out, strip_bytes);
    return 0;
  }
  // Strip numbers keep counting across planes: all of plane 0's strips come first, then plane 1's,
  // as TIFF numbers the strips of separate planes.
  std::uint32_t strip = 0;
  for (std::uint16_t s = 0; s < spp; ++s) {
    for (std::uint64_t row = 0; row < length; row += rows_per_strip, ++strip) {
      const std::uint32_t rows = band_rows(row, rows_per_strip, length);
      const std::size_t size = as_size(TIFFVStripSize(out, rows));
      // Both the encoded size and the `rows` plane rows that take_sample_plane writes must fit in
      // the strip buffer.
      if (size == 0 || size > strip_bytes || plane_row * rows > strip_bytes) {
        report_layout_mismatch(out);
        return 0;
      }
      // Sample s of the `rows` page rows that start at `row` goes into the strip buffer as one
      // plane, starting s samples into each pixel.
      take_sample_plane(strip_buffer.data(), page.data() + row * pixel_row + s * sample_bytes,
                        rows, width, 0, 0, spp, sample_bytes);
      if (TIFFWriteEncodedStrip(out, strip, strip_buffer.data(), static_cast<tmsize_t>(size)) <
          0) {
        TIFFError(TIFFFileName(out), "Error, can't write strip %lu",
                  static_cast<unsigned long>(strip));
        return 0;
      }
    }
  }
  return 1;
}

int scatter_contig_tiles(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                         std::uint32_t width, std::uint16_t /*spp*/) {
  const std::size_t row_bytes = contiguous_row_bytes(out);
  TileGeometry tiles;
  // These are the same layout checks as in gather_contig_tiles, applied to the output.
  if (row_bytes == 0 || !tile_geometry(out, 0, &tiles) ||
      !tile_columns_on_bytes(out, tiles.tile_width) || !page_holds(page, row_bytes, length)) {
    report_layout_mismatch(out);
    return 0;
  }
  CopyBuffer tile;
  if (!tile.allocate(tiles.tile_bytes)) {
    report_no_buffer(out, tiles.tile_bytes);
    return 0;
  }
  for (std::uint64_t row = 0; row < length; row += tiles.tile_length) {
    const std::uint32_t rows = band_rows(row, tiles.tile_length, length);
    const std::uint8_t* band = page.data() + row * row_bytes;
    std::size_t offset = 0;
    for (std::uint64_t col = 0; col < width && offset < row_bytes;
         col += tiles.tile_width, offset += tiles.tile_row) {
      const std::size_t part = std::min(tiles.tile_row, row_bytes - offset);
      // A tile that reaches past the image is padded with zeros, not with an earlier tile.
      if (part < tiles.tile_row || rows < tiles.tile_length) {
        std::memset(tile.data(), 0, tile.size());
      }
      // This is the reverse of the gather's copy: the tile's stride is tile_row and the page's is
      // row_bytes. In the clipped column, only `part` bytes of each of `rows` rows come from the
      // page.
      copy_block(tile.data(), band + offset, rows, part,
                 static_cast<std::ptrdiff_t>(tiles.tile_row - part),
                 static_cast<std::ptrdiff_t>(row_bytes - part));
      if (TIFFWriteTile(out, tile.data(), static_cast<std::uint32_t>(col),
                        static_cast<std::uint32_t>(row), 0, 0) < 0) {
        TIFFError(TIFFFileName(out), "Error, can't write tile at %lu %lu",
                  static_cast<unsigned long>(col), static_cast<unsigned long>(row));
        return 0;
      }
    }
  }
  return 1;
}

int scatter_separate_tiles(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return scatter_contig_tiles(out, page, length, width, spp);
  const SampleLayout layout = sample_layout(out);
  const std::size_t sample_bytes = layout.sample_bytes();
  if (sample_bytes == 0) {
    report_unsplittable_planes(out, layout.bits);
    return 0;
  }
  const std::size_t pixel_row = separate_pixel_row(out, width, spp, sample_bytes);
  TileGeometry tiles;
  std::size_t tile_row = 0;
  if (pixel_row == 0 || !tile_size(out, &tiles.tile_width, &tiles.tile_length) ||
      !multiply_size(tiles.tile_width, sample_bytes, &tile_row) ||
      !tile_geometry(out, tile_row, &tiles) || !page_holds(page, pixel_row, length)) {
    report_layout_mismatch(out);
    return 0;
  }
  CopyBuffer tile;
  if (!tile.allocate(tiles.tile_bytes)) {
    report_no_buffer(out, tiles.tile_bytes);
    return 0;
  }
  const std::size_t pixel_bytes = sample_bytes * spp;
  for (std::uint64_t row = 0; row < length; row += tiles.tile_length) {
    const std::uint32_t rows = band_rows(row, tiles.tile_length, length);
    const std::uint8_t* band = page.data() + row * pixel_row;
    for (std::uint64_t col = 0; col < width; col += tiles.tile_width) {
      const auto samples =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(tiles.tile_width, width - col));
      for (std::uint16_t s = 0; s < spp; ++s) {
        // The tile buffer is shared by every sample, so a partial tile is cleared before each
        // plane; otherwise the previous plane's samples would fill its padding.
        if (samples < tiles.tile_width || rows < tiles.tile_length) {
          std::memset(tile.data(), 0, tile.size());
        }
        // Sample s of `samples` pixels per row goes into the tile. The skips step over the tile's
        // padding and over the rest of the page's pixel row.
        take_sample_plane(tile.data(), band + col * pixel_bytes + s * sample_bytes, rows, samples,
                          static_cast<std::ptrdiff_t>(tiles.tile_row - samples * sample_bytes),
                          static_cast<std::ptrdiff_t>(pixel_row - samples * pixel_bytes), spp,
                          sample_bytes);
        if (TIFFWriteTile(out, tile.data(), static_cast<std::uint32_t>(col),
                          static_cast<std::uint32_t>(row), 0, s) < 0) {
          TIFFError(TIFFFileName(out), "Error, can't write tile at %lu %lu sample %lu",
                    static_cast<unsigned long>(col), static_cast<unsigned long>(row),
                    static_cast<unsigned long>(s));
          return 0;
        }
      }
    }
  }
  return 1;
}

}  // namespace tessconv
