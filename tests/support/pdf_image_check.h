// Reading a PdfImage back for tests, with code independent of the importer: its stream decoded
// by qpdf's filters (Flate, LZW, predictors, DCT) or by libtiff (CCITT fax data wrapped in a
// one-strip TIFF), its samples turned into RGB by the PDF rules, and libtiff's own RGBA reading
// of a TIFF page to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/image.h"

namespace tessconv::test {

// The image's samples after its filter: rows of ceil(width * components * bpc / 8) bytes.
// False, with `error` set, when the stream cannot be decoded.
bool decode_image_samples(const pdfw::PdfImage& image, std::vector<std::uint8_t>* samples,
                          std::string* error);

// An 8-bit RGB raster, top row first, as stored (no orientation applied).
struct Rgb8 {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;    // 3 bytes a pixel
  std::vector<std::uint8_t> alpha;  // 1 byte a pixel, or empty
  bool premultiplied = false;       // colour already multiplied by alpha
};

// The image as a reader shows it, by the PDF rules for /Decode, DeviceGray, DeviceRGB, Indexed
// and DeviceCMYK (naive: R = (1 - C)(1 - K)); ICC profiles are ignored. False for Lab.
bool render_pdf_image(const pdfw::PdfImage& image, Rgb8* out, std::string* error);

// The first page as libtiff decodes it strip by strip (TIFFReadEncodedStrip), YCbCr JPEG data
// converted to RGB by libjpeg (JPEGCOLORMODE_RGB): contiguous rows as TIFFScanlineSize gives them.
// Adds a gtest failure and returns what it has when a strip cannot be decoded.
std::vector<std::uint8_t> libtiff_page_samples(const std::string& path);

// libtiff's RGBA reading of page `index` (0-based), top row first as stored. False when
// libtiff's RGBA interface cannot read the page.
bool tiff_rgba_as_stored(const std::string& path, int index, Rgb8* out, std::string* error);

}  // namespace tessconv::test
