/*
 * Reads a page's strips or tiles as raw, still-compressed bytes, and provides the strip geometry
 * and test that decide whether decoded samples fit a PDF image as they are. Both readers index
 * tiles when the page is tiled and strips otherwise. Each rejects indexes past the count, and any
 * byte count of 0 or above kMaxLibtiffAllocation. They reverse the bits of each byte of LSB2MSB
 * data, so callers always get MSB-first bytes.
 */
#include "pdfwriter/tiff_raw_strips.h"

#include "pdfwriter/import_limits.h"
#include "pdfwriter/page_color.h"

namespace tessconv::pdfw {

// Appends to `out`. On a short read, `out` is cut back to its earlier size, so no partial strip
// remains.
bool append_raw_strip(TiffFile& file, const TiffPageInfo& info, std::uint32_t strip,
                      std::vector<std::uint8_t>* out) {
  TIFF* tif = file.tiff();
  const std::uint32_t count = info.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (strip >= count) return false;
  const std::uint64_t size = TIFFGetStrileByteCount(tif, strip);
  if (size == 0 || size > kMaxLibtiffAllocation) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(size));
  const tmsize_t got =
      info.tiled
          ? TIFFReadRawTile(tif, strip, out->data() + at, static_cast<tmsize_t>(size))
          : TIFFReadRawStrip(tif, strip, out->data() + at, static_cast<tmsize_t>(size));
  if (got != static_cast<tmsize_t>(size)) {
    out->resize(at);
    return false;
  }
  if (info.fill_order == FILLORDER_LSB2MSB) TIFFReverseBits(out->data() + at, got);
  return true;
}

// Reads into buffer_, which only grows. The pointer returned stays valid until the next read.
bool RawStripReader::read(std::uint32_t strip, const std::uint8_t** data, std::size_t* size) {
  TIFF* tif = file_.tiff();
  const std::uint32_t count = info_.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (strip >= count) return false;
  const std::uint64_t bytes = TIFFGetStrileByteCount(tif, strip);
  if (bytes == 0 || bytes > kMaxLibtiffAllocation) return false;
  if (buffer_.size() < bytes) buffer_.resize(static_cast<std::size_t>(bytes));
  const tmsize_t got =
      info_.tiled ? TIFFReadRawTile(tif, strip, buffer_.data(), static_cast<tmsize_t>(bytes))
                  : TIFFReadRawStrip(tif, strip, buffer_.data(), static_cast<tmsize_t>(bytes));
  if (got != static_cast<tmsize_t>(bytes)) return false;
  if (info_.fill_order == FILLORDER_LSB2MSB) TIFFReverseBits(buffer_.data(), got);
  *data = buffer_.data();
  *size = static_cast<std::size_t>(bytes);
  return true;
}

// Sums the byte counts the file records for strips 0..count-1 without reading them.
std::uint64_t RawStripReader::total_size(std::uint32_t count) const {
  std::uint64_t total = 0;
  for (std::uint32_t s = 0; s < count; ++s) total += TIFFGetStrileByteCount(file_.tiff(), s);
  return total;
}

// Rounds up, and needs rows_per_strip above 0. For example, height 1000 with 64 rows per strip
// gives 16 strips.
std::uint32_t strips_in_plane(const TiffPageInfo& info) {
  return (info.height + info.rows_per_strip - 1) / info.rows_per_strip;
}

// With height 1000 and 64 rows per strip, index 15 starts at row 960 and holds 40 rows; index 16
// holds none.
std::uint32_t rows_in_strip(const TiffPageInfo& info, std::uint32_t index) {
  const std::uint64_t first = std::uint64_t{index} * info.rows_per_strip;
  if (first >= info.height) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(info.rows_per_strip, info.height - first));
}

// Counts the bits of every sample in the row, then rounds up to whole bytes. For example, width
// 1001 at 1 sample of 1 bit gives 126 bytes.
std::uint64_t decoded_row_bytes(const TiffPageInfo& info) {
  return (std::uint64_t{info.width} * info.spp * info.bits + 7) / 8;
}

// True only for depths PDF accepts, one plane, as many samples per pixel as colour channels (so no
// extra sample), non-signed samples, neither Lab nor YCbCr, no RGBA conversion, and strips rather
// than tiles.
bool samples_pass_unchanged(const TiffPageInfo& info, const PageColor& color) {
  const bool pdf_bits = info.bits == 1 || info.bits == 2 || info.bits == 4 || info.bits == 8;
  return !color.via_rgba && pdf_bits && info.planes() == 1 && info.spp == color.tiff_channels &&
         info.sample_format != SAMPLEFORMAT_INT && info.photometric != PHOTOMETRIC_CIELAB &&
         info.photometric != PHOTOMETRIC_YCBCR && !info.tiled;
}

}  // namespace tessconv::pdfw
