// The page copier rewrites whatever a multi-page source holds. Whatever the source, a copy it
// reports as made must hold only whole, PackBits-compressed pages, each of which decodes.
#include <tiffio.h>

#include <memory>
#include <vector>

#include "fuzz_targets.h"
#include "tiffcopy/copy_buffers.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv::fuzz {
namespace {

// Deleter that lets unique_ptr call TIFFClose when the handle leaves scope.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Every strip or tile of the page decodes. Sizes come from the copy we wrote, whose pages the
// copier has already limited.
bool page_decodes(TIFF* tif) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  const tmsize_t chunk = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  const std::uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  // A zero or negative chunk size, or a page with no strips or tiles, counts as not decoding. The
  // one-chunk buffer is reused for every chunk.
  if (chunk <= 0 || chunks == 0) return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
  for (std::uint32_t i = 0; i < chunks; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, buffer.data(), chunk)
                               : TIFFReadEncodedStrip(tif, i, buffer.data(), chunk);
    // Only a negative count from libtiff counts as a failure; a read shorter than the chunk
    // passes.
    if (got < 0) return false;
  }
  return true;
}

void check_copy(const std::string& copy_path, std::int32_t source_pages) {
  const std::optional<TiffPageCount> copied = count_tiff_pages(platform::current(), copy_path);
  if (!copied) report_fault("the copy reported as made does not open");
  // The copy may hold fewer pages than the source counted, but never none and never more.
  if (copied->pages < 1 || copied->pages > source_pages)
    report_fault("the copy holds " + std::to_string(copied->pages) + " pages of a source of " +
                 std::to_string(source_pages));
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(copy_path.c_str(), "r"));
  if (!tif) report_fault("the copy does not open for reading");
  int page = 0;
  // After TIFFOpen the first directory is current; TIFFReadDirectory moves to the next and returns
  // 0 after the last, so each page is checked once.
  do {
    ++page;
    std::uint16_t compression = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_PACKBITS)
      report_fault("page " + std::to_string(page) + " of the copy has compression " +
                   std::to_string(compression));
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    // bits and samples start at 1 and are filled with TIFF defaults when absent. Width and length
    // stay 0 when their tags are missing, which gives 0 bytes.
    std::uint16_t bits = 1;
    std::uint16_t spp = 1;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    // Computed in double so the product cannot overflow: 10000 x 10000 x 3 samples x 8 bits / 8
    // gives 300,000,000 bytes, which is then compared with the copier's limit.
    const double bytes = static_cast<double>(width) * length * spp * bits / 8;
    if (bytes > static_cast<double>(kMaxCopiedPageBytes))
      report_fault("page " + std::to_string(page) + " of the copy is beyond the copier's limit");
    if (!page_decodes(tif.get()))
      report_fault("page " + std::to_string(page) + " of the copy does not decode");
  } while (TIFFReadDirectory(tif.get()));
}

}  // namespace

int page_copier_target(const std::uint8_t* data, std::size_t size) {
  platform::Platform& os = platform::current();
  const std::string source_path = write_scratch_file("source.tif", data, size);
  const std::string copy_path = scratch_folder() + "/copy.tif";
  // Input that is not counted as a TIFF is skipped without a fault.
  if (const std::optional<TiffPageCount> count = count_tiff_pages(os, source_path)) {
    PageCopier copier;
    const Extraction result =
        extract_tiff_pages(os, copier, source_path, copy_path, count->pages, {});
    // Failing to create the copy in the scratch folder is treated as a fault. Results other than
    // pages_copied are otherwise accepted without a check.
    if (result == Extraction::copy_not_created)
      report_fault("the copy could not be created in the scratch folder");
    if (result == Extraction::pages_copied) check_copy(copy_path, count->pages);
  }
  // Cleared so that the next input starts with an empty folder.
  clear_scratch_folder();
  return 0;
}

}  // namespace tessconv::fuzz
