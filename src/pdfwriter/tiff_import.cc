/*
 * Loads one TIFF page into a PdfImage. It rejects page numbers below 1, opens the file, selects
 * the page's directory and reads its page info. It then sets the natural size from the recorded
 * resolution and decodes the samples. The colour raster is compressed as the image data, and any
 * alpha raster becomes a separate DeviceGray soft mask. The public entry turns allocation failure
 * into an error message.
 */
#include "pdfwriter/tiff_import.h"

#include <new>

#include "pdfwriter/image_compress.h"
#include "pdfwriter/natural_size.h"
#include "pdfwriter/tiff_decode.h"
#include "pdfwriter/tiff_file.h"
#include "pdfwriter/tiff_page_info.h"

namespace tessconv::pdfw {

namespace {

// The mask takes the alpha raster's own size and depth, and carries the matte that marks colour
// pre-multiplied by alpha.
std::unique_ptr<PdfImage> make_smask(const DecodedPage& page) {
  auto mask = std::make_unique<PdfImage>();
  mask->width = page.alpha.width;
  mask->height = page.alpha.height;
  mask->bits_per_component = page.alpha.bits;
  mask->color.family = ColorFamily::device_gray;
  mask->data = compress_raster(page.alpha);
  mask->matte = page.matte;
  return mask;
}

// Pages are 1-based, so 0 or a negative page fails before the file is opened.
bool load_page(const std::string& path, int page, const ImportOptions& options, PdfImage* image,
               std::string* error) {
  if (page < 1) {
    *error = "no page " + std::to_string(page);
    return false;
  }
  TiffFile file;
  if (!file.open(path)) {
    *error = file.error();
    return false;
  }
  // Directories are 0-based: page 3 is directory 2.
  if (!TIFFSetDirectory(file.tiff(), static_cast<tdir_t>(page - 1))) {
    *error = "the file has no page " + std::to_string(page);
    return false;
  }
  TiffPageInfo info;
  if (!read_page_info(file.tiff(), &info, error)) return false;

  PdfImage out;
  out.width = info.width;
  out.height = info.height;
  out.orientation = info.orientation;
  const NaturalSize size = natural_size(
      info.width, info.height,
      RecordedResolution{info.has_resolution, info.x_resolution, info.y_resolution,
                         info.resolution_unit});
  out.natural_width = size.width;
  out.natural_height = size.height;

  DecodedPage decoded;
  // With allow_smask false, decoding drops the alpha, so has_alpha stays false and no smask is
  // made.
  if (!decode_tiff_samples(file, info, options.allow_smask, &decoded, error)) return false;
  out.bits_per_component = decoded.color.bits;
  out.color = std::move(decoded.space);
  out.decode = std::move(decoded.decode);
  out.data = compress_raster(decoded.color);
  if (decoded.has_alpha) out.smask = make_smask(decoded);
  *image = std::move(out);
  return true;
}

}  // namespace

// A bad_alloc anywhere in loading becomes "out of memory"; other exceptions propagate. `error` may
// be null, and a failure without a message gets a generic one.
bool load_tiff_page(const std::string& path, int page, const ImportOptions& options,
                    PdfImage* image, std::string* error) {
  std::string message;
  bool ok = false;
  try {
    ok = load_page(path, page, options, image, &message);
  } catch (const std::bad_alloc&) {
    message = "out of memory";
    ok = false;
  }
  if (!ok && error != nullptr) *error = message.empty() ? "cannot load the page" : message;
  return ok;
}

}  // namespace tessconv::pdfw
