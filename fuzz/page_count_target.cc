// Counting pages is the first thing done to every source: any file must be counted or refused.
#include "fuzz_targets.h"
#include "tiffpages/tiff_analysis.h"

namespace tessconv::fuzz {

int page_count_target(const std::uint8_t* data, std::size_t size) {
  const std::string path = write_scratch_file("source.tif", data, size);
  tiff_info info;
  const int counted = count_tiff_pages(path, &info);
  if (counted == 1 && (info.page_count < 1 || (info.old_jpeg != 1 && info.old_jpeg != 2)))
    report_fault("counted " + std::to_string(info.page_count) + " pages, old_jpeg " +
                 std::to_string(info.old_jpeg));
  if (counted == 0 && (info.page_count != 0 || info.old_jpeg != -1))
    report_fault("a file that did not open changed the count");
  if (counted != 0 && counted != 1) report_fault("count_tiff_pages gave " + std::to_string(counted));
  return 0;
}

}  // namespace tessconv::fuzz
