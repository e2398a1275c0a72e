// The page copier rewrites whatever a multi-page source holds. Whatever the source, a copy it
// reports as made must hold only whole, PackBits-compressed pages, each of which decodes.
#include <tiffio.h>

#include <memory>
#include <vector>

#include "cli/settings.h"
#include "fuzz_targets.h"
#include "tiffpages/tiff_analysis.h"

namespace tessconv::fuzz {
namespace {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Every strip or tile of the page decodes. Sizes come from the copy we wrote, whose pages the
// copier has already limited.
bool page_decodes(TIFF* tif) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  const tmsize_t chunk = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  const std::uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (chunk <= 0 || chunks == 0) return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
  for (std::uint32_t i = 0; i < chunks; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, buffer.data(), chunk)
                               : TIFFReadEncodedStrip(tif, i, buffer.data(), chunk);
    if (got < 0) return false;
  }
  return true;
}

void check_copy(const std::string& copy_path, const tiff_info& source) {
  tiff_info copied;
  if (count_tiff_pages(copy_path, &copied) != 1)
    report_fault("the copy reported as made does not open");
  if (copied.page_count < 1 || copied.page_count > source.page_count)
    report_fault("the copy holds " + std::to_string(copied.page_count) + " pages of a source of " +
                 std::to_string(source.page_count));
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(copy_path.c_str(), "r"));
  if (!tif) report_fault("the copy does not open for reading");
  int page = 0;
  do {
    ++page;
    std::uint16_t compression = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_PACKBITS)
      report_fault("page " + std::to_string(page) + " of the copy has compression " +
                   std::to_string(compression));
    if (!page_decodes(tif.get()))
      report_fault("page " + std::to_string(page) + " of the copy does not decode");
  } while (TIFFReadDirectory(tif.get()));
}

}  // namespace

int page_copier_target(const std::uint8_t* data, std::size_t size) {
  conv_settings.show_status = "0";
  const std::string source_path = write_scratch_file("source.tif", data, size);
  const std::string copy_path = scratch_folder() + "/copy.tif";
  tiff_info info;
  if (count_tiff_pages(source_path, &info) == 1) {
    const int result = extract_tiff_pages(source_path, copy_path, &info, 0);
    if (result < -3 || result > 1 || result == -1)
      report_fault("extract_tiff_pages gave " + std::to_string(result));
    if (result == -2) report_fault("the copy could not be created in the scratch folder");
    if (result == 1) check_copy(copy_path, info);
  }
  clear_scratch_folder();
  return 0;
}

}  // namespace tessconv::fuzz
