// Counting pages is the first thing done to every source: any file must be counted or refused.
#include "fuzz_targets.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv::fuzz {

int page_count_target(const std::uint8_t* data, std::size_t size) {
  const std::string path = write_scratch_file("source.tif", data, size);
  const std::optional<TiffPageCount> count = count_tiff_pages(platform::current(), path);
  if (count && count->pages < 1) report_fault("counted " + std::to_string(count->pages) + " pages");
  return 0;
}

}  // namespace tessconv::fuzz
