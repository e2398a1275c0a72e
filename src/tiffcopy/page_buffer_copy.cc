#include "tiffcopy/page_buffer_copy.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tiffcopy/chunk_io.h"
#include "tiffcopy/copy_buffers.h"
#include "tiffcopy/copy_checks.h"
#include "tiffcopy/sample_blocks.h"

namespace tessconv {
namespace {

// True when `length` rows of `row_bytes` fit the page buffer.
bool page_holds(std::span<std::uint8_t> page, std::size_t row_bytes, std::uint32_t length) {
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
  return scanline == as_size(TIFFRasterScanlineSize(tif)) ? scanline : 0;
}

// Tile columns of contiguous pixels must start on a byte, or the tile rows cannot be placed
// in the page rows byte by byte.
bool tile_columns_on_bytes(TIFF* tif, std::uint32_t tile_width) {
  const SampleLayout layout = sample_layout(tif);
  const unsigned pixel_bits_mod8 = (static_cast<unsigned>(layout.bits) * layout.spp) % 8u;
  return (tile_width % 8u) * pixel_bits_mod8 % 8u == 0;
}

// The checked geometry of a tiled page: tile rows of `tile_row` bytes, `tile_bytes` per tile.
struct TileGeometry {
  std::uint32_t tile_width = 0;
  std::uint32_t tile_length = 0;
  std::size_t tile_row = 0;
  std::size_t tile_bytes = 0;
};

// `expected_tile_row`: the tile row size the layout implies, or 0 to take libtiff's.
bool tile_geometry(TIFF* tif, std::size_t expected_tile_row, TileGeometry* g) {
  if (!tile_size(tif, &g->tile_width, &g->tile_length)) return false;
  g->tile_row = as_size(TIFFTileRowSize(tif));
  g->tile_bytes = as_size(TIFFTileSize(tif));
  if (g->tile_row == 0) return false;
  if (expected_tile_row != 0 && g->tile_row != expected_tile_row) return false;
  std::size_t need = 0;
  return multiply_size(g->tile_row, g->tile_length, &need) && need <= g->tile_bytes;
}

// Which way a step moves a page: from the file into the page buffer, or from it to the file.
enum class Direction { gather, scatter };

// The bytes of a contiguous page's rows in the page buffer: 0 (reported) when they are not the
// file's rows or the buffer cannot hold them.
std::size_t contiguous_page_rows(TIFF* tif, std::span<std::uint8_t> page, std::uint32_t length) {
  const std::size_t row_bytes = contiguous_row_bytes(tif);
  if (row_bytes == 0 || !page_holds(page, row_bytes, length)) {
    report_layout_mismatch(tif);
    return 0;
  }
  return row_bytes;
}

// Separate planes in the page buffer: rows of width x spp samples of `sample_bytes` bytes,
// `pixel_row` bytes a row (0 when the file's sizes disagree with that).
struct PlaneLayout {
  std::size_t sample_bytes = 0;
  std::size_t pixel_row = 0;
};

// The layout of the page's planes in the page buffer; false (reported) when its samples are not
// whole bytes.
bool plane_layout(TIFF* tif, std::uint32_t width, std::uint16_t spp, PlaneLayout* planes) {
  const SampleLayout layout = sample_layout(tif);
  planes->sample_bytes = layout.sample_bytes();
  if (planes->sample_bytes == 0) {
    report_unsplittable_planes(tif, layout.bits);
    return false;
  }
  std::size_t plane_row = 0;
  std::size_t pixel_row = 0;
  if (multiply_size(width, planes->sample_bytes, &plane_row) &&
      multiply_size(plane_row, spp, &pixel_row) &&
      pixel_row == as_size(TIFFRasterScanlineSize(tif))) {
    planes->pixel_row = pixel_row;
  }
  return true;
}

// A page of separate strips: each plane's rows, `plane_row` bytes, must be the page buffer's
// rows split by sample. False (reported) otherwise.
bool separate_strip_layout(TIFF* tif, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp, PlaneLayout* planes,
                           std::size_t* plane_row) {
  if (!plane_layout(tif, width, spp, planes)) return false;
  *plane_row = as_size(TIFFScanlineSize(tif));
  if (planes->pixel_row == 0 || *plane_row * spp != planes->pixel_row ||
      !page_holds(page, planes->pixel_row, length)) {
    report_layout_mismatch(tif);
    return false;
  }
  return true;
}

// The rows of each strip the destination's strips are cut into.
std::uint32_t strip_rows(TIFF* out, std::uint32_t length) {
  std::uint32_t rows_per_strip = 0;
  TIFFGetFieldDefaulted(out, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  return rows_per_strip == 0 ? length : rows_per_strip;
}

std::uint32_t band_rows(std::uint64_t row, std::uint32_t band, std::uint32_t length) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(band, length - row));
}

// Reads (gather) or writes (scatter) the tile at `col`, `row` of `plane` (none: the page is
// contiguous, and the report names no sample). False (reported) when libtiff fails.
template <Direction way>
bool move_tile(TIFF* tif, std::uint8_t* tile, std::uint64_t col, std::uint64_t row,
               std::optional<std::uint16_t> plane) {
  const auto x = static_cast<std::uint32_t>(col);
  const auto y = static_cast<std::uint32_t>(row);
  const std::uint16_t sample = plane.value_or(0);
  const tmsize_t done = way == Direction::gather ? TIFFReadTile(tif, tile, x, y, 0, sample)
                                                 : TIFFWriteTile(tif, tile, x, y, 0, sample);
  if (done >= 0) return true;
  const auto c = static_cast<unsigned long>(col);
  const auto r = static_cast<unsigned long>(row);
  if (!plane) {
    TIFFError(TIFFFileName(tif),
              way == Direction::gather ? "Error, can't read tile at %lu %lu"
                                       : "Error, can't write tile at %lu %lu",
              c, r);
  } else {
    TIFFError(TIFFFileName(tif),
              way == Direction::gather ? "Error, can't read tile at %lu %lu, sample %lu"
                                       : "Error, can't write tile at %lu %lu sample %lu",
              c, r, static_cast<unsigned long>(sample));
  }
  return false;
}

// One tile exchanged between the file and the page buffer. Gather reads it and `to_page` places
// its part in the page; scatter has `to_tile` fill it from the page and writes it, a tile that
// reaches past the image (`clipped`) padded with zeros, not with an earlier tile.
template <Direction way, typename ToPage, typename ToTile>
bool exchange_tile(TIFF* tif, CopyBuffer& tile, std::uint64_t col, std::uint64_t row,
                   std::optional<std::uint16_t> plane, bool clipped, ToPage to_page,
                   ToTile to_tile) {
  if constexpr (way == Direction::gather) {
    if (!move_tile<way>(tif, tile.data(), col, row, plane)) return false;
    to_page();
  } else {
    if (clipped) std::memset(tile.data(), 0, tile.size());
    to_tile();
    if (!move_tile<way>(tif, tile.data(), col, row, plane)) return false;
  }
  return true;
}

// The tile buffer of a tiled page whose sizes were checked (`fits`): false (reported) when they
// did not fit its layout or the buffer cannot be had.
bool tile_buffer(TIFF* tif, bool fits, const TileGeometry& tiles, CopyBuffer* tile) {
  if (!fits) {
    report_layout_mismatch(tif);
    return false;
  }
  return allocate_buffer(tif, tiles.tile_bytes, tile);
}

// The tiles of a contiguous page, either way: tile rows are the page rows' bytes from the
// tile's column on.
template <Direction way>
int move_contig_tiles(TIFF* tif, std::span<std::uint8_t> page, std::uint32_t length,
                      std::uint32_t width) {
  const std::size_t row_bytes = contiguous_row_bytes(tif);
  TileGeometry tiles;
  const bool fits = row_bytes != 0 && tile_geometry(tif, 0, &tiles) &&
                    tile_columns_on_bytes(tif, tiles.tile_width) &&
                    page_holds(page, row_bytes, length);
  CopyBuffer tile;
  if (!tile_buffer(tif, fits, tiles, &tile)) return 0;
  for (std::uint64_t row = 0; row < length; row += tiles.tile_length) {
    const std::uint32_t rows = band_rows(row, tiles.tile_length, length);
    std::uint8_t* band = page.data() + row * row_bytes;
    std::size_t offset = 0;
    for (std::uint64_t col = 0; col < width && offset < row_bytes;
         col += tiles.tile_width, offset += tiles.tile_row) {
      // The right-hand column of tiles is clipped to the image: only its first bytes count.
      const std::size_t part = std::min(tiles.tile_row, row_bytes - offset);
      const auto page_skew = static_cast<std::ptrdiff_t>(row_bytes - part);
      const auto tile_skew = static_cast<std::ptrdiff_t>(tiles.tile_row - part);
      const bool clipped = part < tiles.tile_row || rows < tiles.tile_length;
      if (!exchange_tile<way>(
              tif, tile, col, row, std::nullopt, clipped,
              [&] { copy_block(band + offset, tile.data(), rows, part, page_skew, tile_skew); },
              [&] { copy_block(tile.data(), band + offset, rows, part, tile_skew, page_skew); })) {
        return 0;
      }
    }
  }
  return 1;
}

// The tiles of a page in separate planes, either way: each plane's tile is spread into the
// page's interleaved samples or collected from them.
template <Direction way>
int move_separate_tiles(TIFF* tif, std::span<std::uint8_t> page, std::uint32_t length,
                        std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return move_contig_tiles<way>(tif, page, length, width);
  PlaneLayout planes;
  if (!plane_layout(tif, width, spp, &planes)) return 0;
  const std::size_t sample_bytes = planes.sample_bytes;
  const std::size_t pixel_row = planes.pixel_row;
  TileGeometry tiles;
  std::size_t tile_row = 0;
  const bool fits = pixel_row != 0 && tile_size(tif, &tiles.tile_width, &tiles.tile_length) &&
                    multiply_size(tiles.tile_width, sample_bytes, &tile_row) &&
                    tile_geometry(tif, tile_row, &tiles) && page_holds(page, pixel_row, length);
  CopyBuffer tile;
  if (!tile_buffer(tif, fits, tiles, &tile)) return 0;
  const std::size_t pixel_bytes = sample_bytes * spp;
  for (std::uint64_t row = 0; row < length; row += tiles.tile_length) {
    const std::uint32_t rows = band_rows(row, tiles.tile_length, length);
    std::uint8_t* band = page.data() + row * pixel_row;
    for (std::uint64_t col = 0; col < width; col += tiles.tile_width) {
      const auto samples =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(tiles.tile_width, width - col));
      const auto page_skew = static_cast<std::ptrdiff_t>(pixel_row - samples * pixel_bytes);
      const auto tile_skew = static_cast<std::ptrdiff_t>(tiles.tile_row - samples * sample_bytes);
      const bool clipped = samples < tiles.tile_width || rows < tiles.tile_length;
      for (std::uint16_t s = 0; s < spp; ++s) {
        std::uint8_t* at = band + col * pixel_bytes + s * sample_bytes;
        if (!exchange_tile<way>(
                tif, tile, col, row, s, clipped,
                [&] {
                  put_sample_plane(at, tile.data(), rows, samples, page_skew, tile_skew, spp,
                                   sample_bytes);
                },
                [&] {
                  take_sample_plane(tile.data(), at, rows, samples, tile_skew, page_skew, spp,
                                    sample_bytes);
                })) {
          return 0;
        }
      }
    }
  }
  return 1;
}

}  // namespace

int copy_via_page_buffer(TIFF* in, TIFF* out, GatherStep gather, ScatterStep scatter,
                         std::uint32_t length, std::uint32_t width, std::uint16_t spp) {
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
  CopyBuffer page;
  if (!page.allocate(size)) {
    TIFFError(TIFFFileName(in), "Error, can't allocate space for image buffer");
    return 0;
  }
  if (!gather(in, page.span(), length, width, spp)) return 0;
  return scatter(out, page.span(), length, width, spp);
}

int gather_contig_strips(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                         std::uint32_t /*width*/, std::uint16_t /*spp*/) {
  const std::size_t row_bytes = contiguous_page_rows(in, page, length);
  if (row_bytes == 0) return 0;
  for (std::uint32_t row = 0; row < length; ++row) {
    if (!read_row(in, page.data() + row * row_bytes, row, 0)) return 0;
  }
  return 1;
}

int gather_separate_strips(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return gather_contig_strips(in, page, length, width, spp);
  PlaneLayout planes;
  std::size_t plane_row = 0;
  if (!separate_strip_layout(in, page, length, width, spp, &planes, &plane_row)) return 0;
  CopyBuffer row_buffer;
  if (!allocate_buffer(in, plane_row, &row_buffer)) return 0;
  for (std::uint32_t row = 0; row < length; ++row) {
    std::uint8_t* row_start = page.data() + row * planes.pixel_row;
    for (std::uint16_t s = 0; s < spp; ++s) {
      if (!read_row(in, row_buffer.data(), row, s)) return 0;
      put_sample_plane(row_start + s * planes.sample_bytes, row_buffer.data(), 1, width, 0, 0,
                       spp, planes.sample_bytes);
    }
  }
  return 1;
}

int gather_contig_tiles(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                        std::uint32_t width, std::uint16_t /*spp*/) {
  return move_contig_tiles<Direction::gather>(in, page, length, width);
}

int gather_separate_tiles(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                          std::uint32_t width, std::uint16_t spp) {
  return move_separate_tiles<Direction::gather>(in, page, length, width, spp);
}

int scatter_contig_strips(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                          std::uint32_t /*width*/, std::uint16_t /*spp*/) {
  if (contiguous_page_rows(out, page, length) == 0) return 0;
  const std::uint32_t rows_per_strip = strip_rows(out, length);
  std::size_t position = 0;
  std::uint32_t strip = 0;
  for (std::uint64_t row = 0; row < length; row += rows_per_strip, ++strip) {
    const std::uint32_t rows = band_rows(row, rows_per_strip, length);
    const std::size_t size = as_size(TIFFVStripSize(out, rows));
    if (size == 0 || size > page.size() - position) {
      report_layout_mismatch(out);
      return 0;
    }
    if (!write_strip(out, strip, page.data() + position, size)) return 0;
    position += size;
  }
  return 1;
}

int scatter_separate_strips(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                            std::uint32_t width, std::uint16_t spp) {
  if (spp <= 1) return scatter_contig_strips(out, page, length, width, spp);
  PlaneLayout planes;
  std::size_t plane_row = 0;
  if (!separate_strip_layout(out, page, length, width, spp, &planes, &plane_row)) return 0;
  const std::uint32_t rows_per_strip = strip_rows(out, length);
  const std::size_t strip_bytes = as_size(TIFFStripSize(out));
  CopyBuffer strip_buffer;
  if (!allocate_buffer(out, strip_bytes, &strip_buffer)) return 0;
  std::uint32_t strip = 0;
  for (std::uint16_t s = 0; s < spp; ++s) {
    for (std::uint64_t row = 0; row < length; row += rows_per_strip, ++strip) {
      const std::uint32_t rows = band_rows(row, rows_per_strip, length);
      const std::size_t size = as_size(TIFFVStripSize(out, rows));
      if (size == 0 || size > strip_bytes || plane_row * rows > strip_bytes) {
        report_layout_mismatch(out);
        return 0;
      }
      take_sample_plane(strip_buffer.data(),
                        page.data() + row * planes.pixel_row + s * planes.sample_bytes, rows,
                        width, 0, 0, spp, planes.sample_bytes);
      if (!write_strip(out, strip, strip_buffer.data(), size)) return 0;
    }
  }
  return 1;
}

int scatter_contig_tiles(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                         std::uint32_t width, std::uint16_t /*spp*/) {
  return move_contig_tiles<Direction::scatter>(out, page, length, width);
}

int scatter_separate_tiles(TIFF* out, std::span<std::uint8_t> page, std::uint32_t length,
                           std::uint32_t width, std::uint16_t spp) {
  return move_separate_tiles<Direction::scatter>(out, page, length, width, spp);
}

}  // namespace tessconv
