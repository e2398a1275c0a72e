/*
 * Reads the tags of a TIFF's current directory into a TiffPageInfo and decides whether the page
 * can become an image. It fills in what writers often leave out (photometric, resolution, strip
 * height) and clamps orientation. It refuses sizes, sample counts, depths and planar layouts
 * outside what is supported, setting `error`. The result is built in a local and moved into
 * `*info` only on success, so a refused page leaves `*info` as it was.
 */
#include "import/page_info.h"

#include <algorithm>

#include "import/page_limits.h"

namespace tessconv::pdfw {

namespace {

// Predictor is only read for LZW and the two Deflate codes. For any other compression it stays at
// its default of 1.
bool uses_predictor(std::uint16_t compression) {
  return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
         compression == COMPRESSION_DEFLATE;
}

// The four CCITT codes. They decide the fallback when Photometric is missing.
bool is_fax(std::uint16_t compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

}  // namespace

bool read_page_info(TIFF* tif, TiffPageInfo* info, std::string* error) {
  TiffPageInfo p;
  // Width and height have no fallback. A missing tag or a zero in either refuses the page.
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height) || p.width == 0 || p.height == 0) {
    *error = "the page has no image size";
    return false;
  }
  // These reads give libtiff's default where a tag is absent, so the later checks always see a
  // value.
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &p.fill_order);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &p.sample_format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &p.inkset);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
  // Out-of-range values such as 0 or 9 read as 1 (top-left) rather than refusing the page.
  if (p.orientation < 1 || p.orientation > 8) p.orientation = ORIENTATION_TOPLEFT;

  // Accepted range is 1 to kMaxSamplesPerPixel (16), so 17 samples is refused.
  if (p.spp < 1 || p.spp > kMaxSamplesPerPixel) {
    *error = "unsupported number of samples per pixel: " + std::to_string(p.spp);
    return false;
  }
  if (p.bits < 1 || p.bits > 32) {
    *error = "unsupported bits per sample: " + std::to_string(p.bits);
    return false;
  }
  if (p.planar != PLANARCONFIG_CONTIG && p.planar != PLANARCONFIG_SEPARATE) {
    *error = "unknown planar configuration";
    return false;
  }
  // This makes planes() return 1 and samples_in_plane() return 1 for every single-sample page.
  if (p.spp == 1) p.planar = PLANARCONFIG_CONTIG;  // one sample: both layouts are the same

  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric)) {
    // Writers that leave it out mean the obvious: colour for three samples, fax white-is-zero.
    if (p.spp >= 3) {
      p.photometric = PHOTOMETRIC_RGB;
    } else {
      // For example, a one-sample Group 4 page without the tag becomes MinIsWhite, while an
      // uncompressed one becomes MinIsBlack.
      p.photometric = is_fax(p.compression) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    }
  }

  std::uint16_t extra_count = 0;
  std::uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra != nullptr) {
    // The values are copied, so the vector owns them.
    p.extra_samples.assign(extra, extra + extra_count);
  }
  if (uses_predictor(p.compression)) TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &p.predictor);
  // Fax options stay 0 when the tag is absent.
  if (p.compression == COMPRESSION_CCITTFAX3) TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &p.t4_options);
  if (p.compression == COMPRESSION_CCITTFAX4) TIFFGetField(tif, TIFFTAG_GROUP4OPTIONS, &p.t6_options);

  p.tiled = TIFFIsTiled(tif) != 0;
  if (p.tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &p.tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &p.tile_length);
    // Tiles of zero width or length are refused.
    if (p.tile_width == 0 || p.tile_length == 0) {
      *error = "the page's tiles have no size";
      return false;
    }
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &p.rows_per_strip);
    // For example, RowsPerStrip 0, or 4294967295 on a 21-row page, becomes 21: one strip covers
    // the page.
    if (p.rows_per_strip == 0 || p.rows_per_strip > p.height) p.rows_per_strip = p.height;
  }

  std::uint32_t icc_size = 0;
  void* icc = nullptr;
  // An empty or missing profile leaves icc_profile empty.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &icc_size, &icc) && icc != nullptr && icc_size > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(icc);
    p.icc_profile.assign(bytes, bytes + icc_size);
  }

  float xres = 0;
  float yres = 0;
  const bool has_x = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) != 0;
  const bool has_y = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) != 0;
  // One axis recorded alone stands for both: square pixels are what such writers mean.
  if (has_x || has_y) {
    p.has_resolution = true;
    // A file with only XResolution 300 gets 300 x 300.
    p.x_resolution = has_x ? xres : yres;
    p.y_resolution = has_y ? yres : xres;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &p.resolution_unit);

  *info = std::move(p);
  return true;
}

}  // namespace tessconv::pdfw
