// Accepts or refuses the PackBits copy of a multi-page TIFF against the source's page count.
#pragma once

#include <string>

#include "tiffpages/tiff_analysis.h"

namespace tessconv {

// 1: the pages are taken from the copy (source_path now names it; info->page_count may be
// lowered to the copy's); 0: the copy cannot be used.
int prepare_converted_copy(std::string* source_path, const std::string& copy_path, tiff_info* info);

}  // namespace tessconv
