#include "sources/converted_copy.h"

#include <cstdio>

namespace tessconv {

// The free space of the copy's disk is not measured: a refused copy leaves the source without
// pages whatever the cause, and the extraction has already kept every page it could finish.
int prepare_converted_copy(std::string* source_path, const std::string& copy_path,
                           tiff_info* info) {
  std::FILE* file = std::fopen(copy_path.c_str(), "r");
  if (file == nullptr) return 0;
  tiff_info copy_info;
  copy_info.page_count = 0;
  count_tiff_pages(copy_path, &copy_info);
  int result = 0;
  // A copy that libtiff cannot read counts 0 pages and is never taken.
  if (copy_info.page_count >= 1 && copy_info.page_count == info->page_count) {
    *source_path = copy_path;
    result = 1;
  } else if (copy_info.page_count >= 1 && copy_info.page_count < info->page_count) {
    *source_path = copy_path;
    info->page_count = copy_info.page_count;
    result = 1;
  }
  std::fclose(file);
  return result;
}

}  // namespace tessconv
