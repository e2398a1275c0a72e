// Adds the selected pages of one TIFF source to the open document.
#pragma once

#include <string>

#include "pdfwriter/pdf_document.h"
#include "pdfwriter/tiff_import.h"

namespace tessconv {

// Path of the temporary copy while one exists, else empty.
extern std::string temp_copy_path;

// 0 when at least one page was added, 1 when none was. Pages are loaded through `loader`.
int add_image_pages(pdfw::Document& document, pdfw::PageLoader& loader, std::string* source_path,
                    int converted_so_far);

}  // namespace tessconv
