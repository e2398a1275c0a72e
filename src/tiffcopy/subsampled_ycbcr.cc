/*
 * Tells whether a page is contiguous YCbCr with subsampled chroma, and copies such a page by
 * decoding it to RGB. copy_page_as_rgb checks for 8-bit, 3-sample data and that libtiff's RGBA
 * interface accepts the page, rewrites the destination's colour tags, then hands gather_rgb_pixels
 * and a scatter step chosen for the destination to copy_via_page_buffer. gather_rgb_pixels decodes
 * the whole page into a raster of 4 bytes per pixel and packs it to 3 bytes per pixel in the page
 * buffer.
 */
#include "tiffcopy/subsampled_ycbcr.h"

#include <cstring>

#include "tiffcopy/copy_buffers.h"
#include "tiffcopy/copy_checks.h"
#include "tiffcopy/page_buffer_copy.h"

namespace tessconv {
namespace {

// Chosen from the destination's tiling and planar configuration, not the source's, because the
// decoded page is written in the copy's layout.
ScatterStep destination_scatter(const CopyLayout& layout) {
  const bool tiled = layout.out_tiled == 1;
  if (layout.out_planar_config == PLANARCONFIG_SEPARATE) {
    return tiled ? scatter_separate_tiles : scatter_separate_strips;
  }
  return tiled ? scatter_contig_tiles : scatter_contig_strips;
}

}  // namespace

bool is_subsampled_ycbcr(TIFF* in) {
  std::uint16_t photometric = 0;
  if (!TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_YCBCR) {
    return false;
  }
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &planar);
  // Separate-plane YCbCr is never treated as subsampled here, whatever its subsampling tag says.
  if (planar != PLANARCONFIG_CONTIG) return false;
  std::uint16_t horizontal = 1;
  std::uint16_t vertical = 1;
  TIFFGetFieldDefaulted(in, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
  // A factor other than 1 in either direction counts, so 2, 1 is subsampled as well as 2, 2.
  return horizontal != 1 || vertical != 1;
}

int copy_page_as_rgb(TIFF* in, TIFF* out, const CopyLayout& layout, std::uint32_t length,
                     std::uint32_t width) {
  const SampleLayout samples = sample_layout(in);
  if (samples.bits != 8 || samples.spp != 3) {
    TIFFError(TIFFFileName(in), "Error, can't decode YCbCr of %lu samples of %lu bits to RGB",
              static_cast<unsigned long>(samples.spp), static_cast<unsigned long>(samples.bits));
    return 0;
  }
  char message[1024] = "";
  if (!TIFFRGBAImageOK(in, message)) {
    TIFFError(TIFFFileName(in), "Error, can't decode the page to RGB: %s", message);
    return 0;
  }
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  // The destination must carry no YCbCr description once its samples are RGB.
  TIFFUnsetField(out, TIFFTAG_YCBCRSUBSAMPLING);
  TIFFUnsetField(out, TIFFTAG_YCBCRPOSITIONING);
  TIFFUnsetField(out, TIFFTAG_YCBCRCOEFFICIENTS);
  TIFFUnsetField(out, TIFFTAG_REFERENCEBLACKWHITE);
  return copy_via_page_buffer(in, out, gather_rgb_pixels, destination_scatter(layout), length,
                              width, 3);
}

int gather_rgb_pixels(TIFF* in, std::span<std::uint8_t> page, std::uint32_t length,
                      std::uint32_t width, std::uint16_t /*spp*/) {
  std::size_t pixels = 0;
  std::size_t raster_bytes = 0;
  std::size_t rgb_bytes = 0;
  // Each product is checked for overflow; for 37 x 21 that is 777 pixels, a 3108-byte raster and
  // 2331 page bytes.
  if (!multiply_size(width, length, &pixels) || !multiply_size(pixels, 4, &raster_bytes) ||
      !multiply_size(pixels, 3, &rgb_bytes) || rgb_bytes > page.size()) {
    report_layout_mismatch(in);
    return 0;
  }
  CopyBuffer raster;
  if (!allocate_buffer(in, raster_bytes, &raster)) return 0;
  // Asking for the page's own orientation leaves its rows in the order they are stored; the
  // copy keeps the Orientation tag that says how to show them.
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(in, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFReadRGBAImageOriented(in, width, length,
                                 reinterpret_cast<std::uint32_t*>(raster.data()), orientation,
                                 1)) {
    TIFFError(TIFFFileName(in), "Error, can't decode the page to RGB");
    return 0;
  }
  const std::uint8_t* from = raster.data();
  std::uint8_t* to = page.data();
  // memcpy reads each raster word without assuming alignment; the alpha byte is dropped.
  for (std::size_t i = 0; i < pixels; ++i, from += 4, to += 3) {
    std::uint32_t abgr = 0;
    std::memcpy(&abgr, from, sizeof abgr);
    to[0] = static_cast<std::uint8_t>(TIFFGetR(abgr));
    to[1] = static_cast<std::uint8_t>(TIFFGetG(abgr));
    to[2] = static_cast<std::uint8_t>(TIFFGetB(abgr));
  }
  return 1;
}

}  // namespace tessconv
