// The tags of one TIFF page that decide how it becomes a PDF image.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessconv::pdfw {

struct TiffPageInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 1;  // BitsPerSample (libtiff keeps one value for all samples)
  std::uint16_t spp = 1;   // SamplesPerPixel, extra samples included
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t fill_order = FILLORDER_MSB2LSB;
  std::uint16_t sample_format = SAMPLEFORMAT_UINT;
  std::uint16_t predictor = 1;
  std::uint16_t inkset = INKSET_CMYK;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;  // 1..8 (out-of-range values read as 1)
  std::vector<std::uint16_t> extra_samples;          // ExtraSamples values, as recorded
  bool tiled = false;
  std::uint32_t tile_width = 0;
  std::uint32_t tile_length = 0;
  std::uint32_t rows_per_strip = 0;  // clipped to height
  std::uint32_t t4_options = 0;      // Group 3 options (Compression 3)
  std::uint32_t t6_options = 0;      // Group 4 options (Compression 4)
  std::vector<std::uint8_t> icc_profile;

  // Resolution as recorded (one axis recorded alone stands for both); has_resolution is false
  // when neither is.
  bool has_resolution = false;
  double x_resolution = 0;
  double y_resolution = 0;
  std::uint16_t resolution_unit = RESUNIT_INCH;

  // Strips or tiles in one plane, and planes (PlanarConfiguration 2 stores one per sample).
  std::uint32_t planes() const { return planar == PLANARCONFIG_SEPARATE ? spp : 1; }
  std::uint32_t samples_in_plane() const { return planar == PLANARCONFIG_SEPARATE ? 1 : spp; }
};

// Reads the current directory's tags. False, with `error` set, when the page is not something
// an image can be made of (no size, absurd sample counts or depths).
bool read_page_info(TIFF* tif, TiffPageInfo* info, std::string* error);

}  // namespace tessconv::pdfw
