#include "convert/converted_copy.h"

#include <cstdio>

#include "tiffcopy/tiff_analysis.h"

namespace tessconv {

// The free space of the copy's disk is not measured: a refused copy leaves the source without
// pages whatever the cause, and the extraction has already kept every page it could finish.
std::optional<std::int32_t> accepted_copy_pages(platform::Platform& os,
                                                const std::string& copy_path,
                                                std::int32_t source_pages) {
  std::FILE* file = platform::open_file(copy_path, "r");
  if (file == nullptr) return std::nullopt;
  // A copy that libtiff cannot read counts no page and is never taken.
  const std::optional<TiffPageCount> copy = count_tiff_pages(os, copy_path);
  std::fclose(file);
  if (!copy || copy->pages < 1 || copy->pages > source_pages) return std::nullopt;
  return copy->pages;
}

}  // namespace tessconv
