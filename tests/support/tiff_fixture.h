// Writing small TIFF files with libtiff for tests, and reading pages back as plain samples.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct tiff;  // libtiff's TIFF

namespace tessconv::test {

struct TiffPageSpec {
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  std::uint16_t bits = 8;
  std::uint16_t spp = 1;
  std::uint16_t photometric = 1;  // PHOTOMETRIC_MINISBLACK
  std::uint16_t compression = 1;  // COMPRESSION_NONE
  std::uint16_t planar = 1;       // 1 contiguous, 2 separate
  std::uint16_t fill_order = 0;   // 0: tag not written
  std::uint16_t orientation = 0;  // 0: tag not written
  std::uint32_t rows_per_strip = 0;  // 0: libtiff's default; ignored when tiled
  std::uint32_t tile_width = 0;      // both non-zero: tiled
  std::uint32_t tile_length = 0;
  float x_resolution = 0;  // 0: no resolution tags
  float y_resolution = 0;
  std::uint16_t resolution_unit = 2;  // inch
  std::uint16_t predictor = 0;        // 0: not written
  std::vector<std::uint16_t> colormap;       // 3 * 2^bits entries for palette pages
  std::vector<std::uint16_t> extra_samples;  // ExtraSamples values
  std::vector<std::uint8_t> icc_profile;
  int page_number = -1;  // >= 0: PageNumber (page_number, total) written
  std::string page_name;
  // Called after the tags above are set and before the samples are written: for tags this
  // record has no field for (codec options, YCbCr subsampling, ...).
  std::function<void(struct tiff*)> extra_tags;
  // Samples as libtiff's contiguous scanlines: height rows of ceil(width * spp * bits / 8)
  // bytes (for planar 2 they are split into planes when written). Empty: a pattern is made.
  std::vector<std::uint8_t> samples;
};

// A page of the given size and samples, every other field at its default: the rows of a table
// of cases.
TiffPageSpec tiff_page(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                       std::uint16_t spp, std::uint16_t photometric, std::uint16_t compression,
                       std::uint32_t rows_per_strip = 0);

// `page_spec` as `change` (called with a TiffPageSpec&) alters it: a case that differs from
// another in a field or two.
template <typename F>
TiffPageSpec with(TiffPageSpec page_spec, F change) {
  change(page_spec);
  return page_spec;
}

// Bytes of one contiguous row of the page.
std::size_t row_bytes(const TiffPageSpec& page_spec);
// A deterministic, non-uniform sample pattern for the page (seed changes it).
std::vector<std::uint8_t> pattern_samples(const TiffPageSpec& page_spec, unsigned seed = 1);

// Writes the pages into a new TIFF at `path`; fills empty `samples` with pattern_samples.
// Returns false (with a gtest failure added) when libtiff refuses something.
bool write_tiff(const std::string& path, std::vector<TiffPageSpec> pages, bool bigtiff = false);
// Appends the pages to the TIFF at `path` (libtiff's mode "a"), after its last page.
bool append_tiff(const std::string& path, std::vector<TiffPageSpec> pages);

struct DecodedPage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 0;
  std::uint16_t spp = 0;
  std::uint16_t photometric = 0;
  std::uint16_t compression = 0;
  std::uint16_t planar = 0;
  bool tiled = false;
  // Contiguous scanlines as above, whatever the page's layout and compression.
  std::vector<std::uint8_t> samples;
};

// Decodes page `index` (0-based) with libtiff into contiguous samples. False when it cannot.
bool decode_tiff_page(const std::string& path, int index, DecodedPage* page);
int tiff_page_count(const std::string& path);

}  // namespace tessconv::test
