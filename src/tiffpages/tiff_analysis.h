// Page counting, old-style JPEG detection and the page-by-page PackBits copy of a TIFF file.
#pragma once

#include <cstdint>
#include <string>

struct tiff;  // libtiff's TIFF handle

namespace tessconv {

struct tiff_info {
  std::int32_t page_count = 0;
  std::int32_t old_jpeg = -1;  // 2: some page is old-style JPEG; 1: none; -1: not a TIFF
};

// Switches libtiff's error and warning handlers off; done before the first TIFF is opened.
// Safe to call any number of times; count_tiff_pages and extract_tiff_pages call it too.
void silence_libtiff();

// 1 when the file was opened and its pages added to info->page_count; 0 when libtiff cannot open it.
int count_tiff_pages(const std::string& path, tiff_info* info);

// Writes every page of `source_path` into a PackBits TIFF at `copy_path` (created or replaced),
// page by page, drawing a progress line per page while status_shown().
// -2: the copy could not be created; -3: the source could not be opened; 0: no page copied;
// 1: at least one page copied. When a page cannot be copied the extraction stops there and the
// copy holds exactly the pages finished before it.
int extract_tiff_pages(const std::string& source_path, const std::string& copy_path,
                       const tiff_info* info, int converted_so_far);

// Opens the source for copying (libtiff mode "r"); the path is used whole, commas included.
// Null when libtiff cannot open it.
::tiff* open_source_tiff(const std::string& path);

}  // namespace tessconv
