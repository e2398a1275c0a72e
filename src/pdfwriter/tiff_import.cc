// Interim TIFF page importer, kept deliberately small so that the writer links and can be
// exercised end to end: it loads only uncompressed, 8-bit, contiguous, strip-organised gray
// (either photometric) and RGB pages, and refuses every other page with an explanation. The
// full importer (every compression, bit depth, palette, CMYK, YCbCr, Lab, tiles, planes, ICC
// profiles, alpha) replaces this file.
#include "pdfwriter/tiff_import.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace tessconv::pdfw {

namespace {

int keep_message(TIFF*, void* user_data, const char*, const char* format, va_list args) {
  auto* message = static_cast<std::string*>(user_data);
  if (message != nullptr && message->empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, args);
    *message = buf;
  }
  return 1;  // handled: nothing reaches standard error
}

int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Dots per inch on both axes, or 72 on both when the file records none or an implausible one.
void natural_size(TIFF* tiff, std::uint32_t width, std::uint32_t height, PdfImage* image) {
  float x_res = 0;
  float y_res = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  double x_dpi = 72;
  double y_dpi = 72;
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x_res) == 1 &&
      TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y_res) == 1 &&
      (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
    const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    const double x = x_res * factor;
    const double y = y_res * factor;
    if (x > 1 && x <= 10000 && y > 1 && y <= 10000) {
      x_dpi = x;
      y_dpi = y;
    }
  }
  image->natural_width = width * 72.0 / x_dpi;
  image->natural_height = height * 72.0 / y_dpi;
}

}  // namespace

bool load_tiff_page(const std::string& path, int page, const ImportOptions& /*options*/,
                    PdfImage* image, std::string* error) {
  std::string message;
  TIFFOpenOptions* open_options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(open_options, keep_message, &message);
  TIFFOpenOptionsSetWarningHandlerExtR(open_options, ignore_warning, nullptr);
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path.c_str(), "r", open_options));
  TIFFOpenOptionsFree(open_options);
  if (!tiff) {
    *error = message.empty() ? "not a TIFF file" : message;
    return false;
  }
  if (page < 1 || TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(page - 1)) != 1) {
    *error = "no such page";
    return false;
  }
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 1;
  std::uint16_t spp = 1;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t photometric = 0;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  const bool has_photometric = TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 1;

  const bool gray = spp == 1 && (photometric == PHOTOMETRIC_MINISBLACK ||
                                 photometric == PHOTOMETRIC_MINISWHITE);
  const bool rgb = spp == 3 && photometric == PHOTOMETRIC_RGB;
  if (!has_photometric || compression != COMPRESSION_NONE || bits != 8 || (!gray && !rgb) ||
      planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tiff.get()) || width == 0 || height == 0) {
    *error = "this page's format is not supported yet";
    return false;
  }

  const tmsize_t row_size = TIFFScanlineSize(tiff.get());
  if (row_size <= 0) {
    *error = "no scanline size";
    return false;
  }
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(row_size) * height);
  for (std::uint32_t row = 0; row < height; ++row) {
    if (TIFFReadScanline(tiff.get(), samples.data() + static_cast<std::size_t>(row_size) * row,
                         row, 0) < 0) {
      *error = message.empty() ? "the page cannot be decoded" : message;
      return false;
    }
  }

  *image = PdfImage{};
  image->width = width;
  image->height = height;
  image->bits_per_component = 8;
  image->color.family = gray ? ColorFamily::device_gray : ColorFamily::device_rgb;
  if (photometric == PHOTOMETRIC_MINISWHITE) image->decode = {1, 0};
  // Handed over uncompressed: the writer Flate-compresses it.
  image->data.bytes = std::move(samples);
  image->orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  natural_size(tiff.get(), width, height, image);
  return true;
}

}  // namespace tessconv::pdfw
