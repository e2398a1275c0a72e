// Adds the selected pages of one TIFF source to the open document.
#pragma once

#include <string>

#include "tiffpages/page_copier.h"

struct PDF;

namespace tessconv {

// Path of the temporary copy while one exists, else empty.
extern std::string temp_copy_path;

// 0 when at least one page was added, 1 when none was.
// Old-style JPEG sources are copied with `copier`.
int add_image_pages(PDF* p, std::string* source_path, int converted_so_far, PageCopier& copier);

}  // namespace tessconv
