/*
 * Writes small TIFF files through libtiff from TiffPageSpec records and decodes pages back into
 * contiguous samples. write_tiff and append_tiff open the file in a libtiff mode and pass each
 * spec through write_page, which sets tags, fills in pattern samples when none are given, splits
 * samples into planes for planar 2, writes tiles or scanlines, and closes the directory.
 * decode_tiff_page reverses the path: it selects a directory, reads each plane from strips or
 * tiles, and interleaves the planes back into contiguous scanlines. Write failures add gtest
 * failures; decoding only returns false.
 */
#include "support/tiff_fixture.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tessconv::test {

// Only the size and format fields are set; everything else keeps the defaults from TiffPageSpec.
TiffPageSpec tiff_page(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                       std::uint16_t spp, std::uint16_t photometric, std::uint16_t compression,
                       std::uint32_t rows_per_strip) {
  TiffPageSpec s;
  s.width = width;
  s.height = height;
  s.bits = bits;
  s.spp = spp;
  s.photometric = photometric;
  s.compression = compression;
  s.rows_per_strip = rows_per_strip;
  return s;
}

std::size_t row_bytes(const TiffPageSpec& page_spec) {
  // Rounds up to whole bytes: width 10, spp 1, bits 1 is 10 bits, so 2 bytes.
  return (static_cast<std::size_t>(page_spec.width) * page_spec.spp * page_spec.bits + 7) / 8;
}

std::vector<std::uint8_t> pattern_samples(const TiffPageSpec& page_spec, unsigned seed) {
  std::vector<std::uint8_t> s(row_bytes(page_spec) * page_spec.height);
  // A xorshift32 generator whose starting state the seed changes.
  std::uint32_t state = 2463534242u ^ (seed * 2654435761u);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Smooth gradient mixed with noise: compressible, but every byte matters.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The max guards the division when a row has zero bytes.
    const std::size_t row = i / std::max<std::size_t>(row_bytes(page_spec), 1);
    // A gradient of i * 7 + row * 3 + seed, truncated to a byte, XORed with noise whenever the low
    // three bits of the state are zero (about one byte in eight). With i 0, row 0 and seed 1 the
    // byte is 1 unless noise hits.
    s[i] = static_cast<std::uint8_t>((i * 7 + row * 3 + seed) ^ ((state & 0x7) == 0 ? state >> 8 : 0));
  }
  // Sub-byte rows: keep the padding bits at the end of a row zero, as writers do.
  const std::size_t used_bits = static_cast<std::size_t>(page_spec.width) * page_spec.spp * page_spec.bits;
  if (used_bits % 8 != 0) {
    // With 3 bits used in the last byte, the mask keeps its top three bits: 0xE0.
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - used_bits % 8));
    for (std::uint32_t r = 0; r < page_spec.height; ++r) s[(r + 1) * row_bytes(page_spec) - 1] &= mask;
  }
  return s;
}

namespace {

bool write_page(TIFF* tif, TiffPageSpec& p, int page_index, int page_total) {
  // FILETYPE_PAGE is set only when the file holds more than one page.
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, page_total > 1 ? FILETYPE_PAGE : 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.spp);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
  if (p.fill_order) TIFFSetField(tif, TIFFTAG_FILLORDER, p.fill_order);
  if (p.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
  if (p.predictor) TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
  if (p.x_resolution > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.x_resolution);
    // An unset y resolution repeats x, so square pixels need only one field.
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.y_resolution > 0 ? p.y_resolution : p.x_resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, p.resolution_unit);
  }
  if (!p.colormap.empty()) {
    // The colormap holds red, green and blue arrays back to back, each 2^bits long: 8-bit pages
    // need 768 entries.
    const std::size_t n = std::size_t{1} << p.bits;
    if (p.colormap.size() != 3 * n) {
      ADD_FAILURE() << "colormap needs 3 * 2^bits entries";
      return false;
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, p.colormap.data(), p.colormap.data() + n,
                 p.colormap.data() + 2 * n);
  }
  if (!p.extra_samples.empty()) {
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(p.extra_samples.size()),
                 p.extra_samples.data());
  }
  if (!p.icc_profile.empty()) {
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(p.icc_profile.size()),
                 p.icc_profile.data());
  }
  if (p.page_number >= 0) {
    // PageNumber is written as the pair (page_number, total pages in this call).
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(p.page_number),
                 static_cast<std::uint16_t>(page_total));
  }
  if (!p.page_name.empty()) TIFFSetField(tif, TIFFTAG_PAGENAME, p.page_name.c_str());
  // Runs after every standard tag and before any sample is encoded, so codec options are in place
  // for the first scanline or tile.
  if (p.extra_tags) p.extra_tags(tif);
  (void)page_index;

  // `p` belongs to write_pages' own copy of the vector, so filled-in samples never reach the
  // caller. The seed page_index + 1 gives each page its own pattern.
  if (p.samples.empty()) p.samples = pattern_samples(p, static_cast<unsigned>(page_index + 1));
  const std::size_t rb = row_bytes(p);
  if (p.samples.size() != rb * p.height) {
    ADD_FAILURE() << "samples must hold height * row_bytes bytes";
    return false;
  }

  // Planes: for planar 2 split the contiguous samples (whole-byte samples only).
  const std::uint16_t planes = p.planar == 2 ? p.spp : 1;
  const std::size_t bytes_per_sample = p.bits / 8;
  if (planes > 1 && bytes_per_sample == 0) {
    ADD_FAILURE() << "separate planes need whole-byte samples in this fixture writer";
    return false;
  }
  std::vector<std::vector<std::uint8_t>> plane_rows(planes);
  const std::size_t plane_rb = planes > 1 ? static_cast<std::size_t>(p.width) * bytes_per_sample : rb;
  for (std::uint16_t s = 0; s < planes; ++s) {
    if (planes == 1) {
      plane_rows[s] = p.samples;
      continue;
    }
    plane_rows[s].resize(plane_rb * p.height);
    for (std::size_t px = 0; px < static_cast<std::size_t>(p.width) * p.height; ++px) {
      std::memcpy(&plane_rows[s][px * bytes_per_sample],
                  &p.samples[(px * p.spp + s) * bytes_per_sample], bytes_per_sample);
    }
  }

  if (p.tile_width && p.tile_length) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tile_width);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tile_length);
    // Tile sizes are asked of libtiff only after TILEWIDTH and TILELENGTH are set, since they
    // depend on them.
    const tmsize_t tile_size = TIFFTileSize(tif);
    const std::size_t tile_rb = static_cast<std::size_t>(TIFFTileRowSize(tif));
    const std::size_t px_bits = static_cast<std::size_t>(p.bits) * (planes > 1 ? 1 : p.spp);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_size));
    for (std::uint16_t s = 0; s < planes; ++s) {
      for (std::uint32_t ty = 0; ty < p.height; ty += p.tile_length) {
        for (std::uint32_t tx = 0; tx < p.width; tx += p.tile_width) {
          // Tile areas past the right or bottom edge keep 0xAB, so a reader that shows padding
          // yields a visible, non-zero value.
          std::fill(tile.begin(), tile.end(), 0xAB);  // padding that must never show
          for (std::uint32_t y = 0; y < p.tile_length && ty + y < p.height; ++y) {
            if (px_bits % 8 != 0) {
              ADD_FAILURE() << "tiles need whole-byte pixels in this fixture writer";
              return false;
            }
            const std::size_t px_bytes = px_bits / 8;
            // Clips the last column of tiles: width 20, tile_width 16, tx 16 gives n = 4 pixels
            // copied per row.
            const std::uint32_t n = std::min(p.tile_width, p.width - tx);
            std::memcpy(&tile[y * tile_rb], &plane_rows[s][(ty + y) * plane_rb + tx * px_bytes],
                        n * px_bytes);
          }
          // Tiles are addressed by pixel coordinates; z is 0 and s selects the plane.
          if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, s) < 0) {
            ADD_FAILURE() << "TIFFWriteTile failed";
            return false;
          }
        }
      }
    }
  } else {
    // A rows_per_strip of 0 lets libtiff pick its default strip size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 p.rows_per_strip ? p.rows_per_strip : TIFFDefaultStripSize(tif, 0));
    for (std::uint16_t s = 0; s < planes; ++s) {
      for (std::uint32_t r = 0; r < p.height; ++r) {
        // Scanlines go in order, all rows of plane 0 before plane 1, as libtiff's sequential
        // scanline writer expects.
        if (TIFFWriteScanline(tif, &plane_rows[s][r * plane_rb], r, s) < 0) {
          ADD_FAILURE() << "TIFFWriteScanline failed";
          return false;
        }
      }
    }
  }
  // Closes this page's directory so the next write_page starts a new one.
  if (!TIFFWriteDirectory(tif)) {
    ADD_FAILURE() << "TIFFWriteDirectory failed";
    return false;
  }
  return true;
}

bool write_pages(const std::string& path, const char* mode, std::vector<TiffPageSpec> pages) {
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  if (tif == nullptr) {
    ADD_FAILURE() << "cannot open " << path << " in mode " << mode;
    return false;
  }
  bool ok = true;
  // Stops at the first failing page; the file is still closed afterwards.
  for (std::size_t i = 0; ok && i < pages.size(); ++i) {
    ok = write_page(tif, pages[i], static_cast<int>(i), static_cast<int>(pages.size()));
  }
  TIFFClose(tif);
  return ok;
}

}  // namespace

bool write_tiff(const std::string& path, std::vector<TiffPageSpec> pages, bool bigtiff) {
  // Mode "w8" makes libtiff write a BigTIFF.
  return write_pages(path, bigtiff ? "w8" : "w", std::move(pages));
}

bool append_tiff(const std::string& path, std::vector<TiffPageSpec> pages) {
  return write_pages(path, "a", std::move(pages));
}

// Opening reads the first directory, which the do loop counts before asking for more. A file that
// cannot be opened counts as 0.
int tiff_page_count(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return 0;
  int n = 0;
  do {
    ++n;
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return n;
}

bool decode_tiff_page(const std::string& path, int index, DecodedPage* page) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return false;
  // Directory indexes are zero-based; an index past the last page fails here.
  bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(index)) != 0;
  DecodedPage p;
  if (ok) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    // Absent tags take libtiff's defaults; width and height have none and stay 0 when missing.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    p.tiled = TIFFIsTiled(tif) != 0;
    const std::size_t rb = (static_cast<std::size_t>(p.width) * p.spp * p.bits + 7) / 8;
    p.samples.assign(rb * p.height, 0);
    const std::uint16_t planes = p.planar == 2 ? p.spp : 1;
    const std::size_t bps = p.bits / 8;
    // Separate planes with sub-byte samples cannot be interleaved by byte copies, so they are
    // refused.
    if (planes > 1 && bps == 0) ok = false;
    const std::size_t plane_rb = planes > 1 ? p.width * bps : rb;
    for (std::uint16_t s = 0; ok && s < planes; ++s) {
      std::vector<std::uint8_t> plane(plane_rb * p.height);
      if (p.tiled) {
        std::uint32_t tw = 0, tl = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
        const std::size_t px_bits = static_cast<std::size_t>(p.bits) * (planes > 1 ? 1 : p.spp);
        // Tile decoding copies whole-byte pixels and needs non-zero tile dimensions; otherwise the
        // page is refused.
        if (px_bits % 8 != 0 || tw == 0 || tl == 0) {
          ok = false;
          break;
        }
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        const std::size_t tile_rb = static_cast<std::size_t>(TIFFTileRowSize(tif));
        for (std::uint32_t ty = 0; ok && ty < p.height; ty += tl) {
          for (std::uint32_t tx = 0; ok && tx < p.width; tx += tw) {
            if (TIFFReadTile(tif, tile.data(), tx, ty, 0, s) < 0) {
              ok = false;
              break;
            }
            const std::uint32_t n = std::min(tw, p.width - tx);
            for (std::uint32_t y = 0; y < tl && ty + y < p.height; ++y) {
              // Only the part of each tile inside the image is copied, so edge padding is dropped.
              std::memcpy(&plane[(ty + y) * plane_rb + tx * (px_bits / 8)], &tile[y * tile_rb],
                          n * (px_bits / 8));
            }
          }
        }
      } else {
        // For planar 2, libtiff's strip count covers every plane, so it is divided per plane;
        // plane s's strips start at index s * strips_per_plane.
        const std::uint32_t strips_per_plane =
            TIFFNumberOfStrips(tif) / (planes > 1 ? planes : 1);
        std::uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        // RowsPerStrip may exceed the image height, so it is clamped before offsets are computed
        // from it.
        if (rps > p.height) rps = p.height;
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
        for (std::uint32_t k = 0; ok && k < strips_per_plane; ++k) {
          const tmsize_t got = TIFFReadEncodedStrip(tif, s * strips_per_plane + k, strip.data(),
                                                    static_cast<tmsize_t>(strip.size()));
          if (got < 0) {
            ok = false;
            break;
          }
          const std::size_t offset = static_cast<std::size_t>(k) * rps * plane_rb;
          // A short last strip decodes fewer bytes, and n never exceeds the room left in the
          // plane: height 10, rps 4, plane_rb 3 puts strip 2 at offset 24 with 6 bytes of room.
          const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(got),
                                                      plane.size() - std::min(offset, plane.size()));
          std::memcpy(plane.data() + offset, strip.data(), n);
        }
      }
      if (planes == 1) {
        p.samples = std::move(plane);
      } else {
        // Puts each plane's samples back into their interleaved positions, the reverse of the
        // split in write_page.
        for (std::size_t px = 0; px < static_cast<std::size_t>(p.width) * p.height; ++px) {
          std::memcpy(&p.samples[(px * p.spp + s) * bps], &plane[px * bps], bps);
        }
      }
    }
  }
  TIFFClose(tif);
  // `page` is written only on success.
  if (ok) *page = std::move(p);
  return ok;
}

}  // namespace tessconv::test
