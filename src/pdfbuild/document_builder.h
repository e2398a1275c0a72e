// Builds PDF documents: one per TIFF source (build mode "0") or one for all sources ("1").
#pragma once

#include <string>

#include "tiffpages/page_copier.h"

namespace tessconv {

// Number of sources converted in build mode "0".
extern int converted_count;
// Path of the source being converted; may be replaced by the temporary copy's path.
extern std::string build_source_path;

// 1: finished, or skipped because the destination exists; 0: no page added or a library error;
// -2: no context, or the destination cannot be opened.
int build_one_pdf(const std::string& dest_path, PageCopier& copier);
// 1 when at least one source went into the finished document, else 0.
int build_combined_pdf(const std::string& dest_path, PageCopier& copier);

}  // namespace tessconv
