// Accepts or refuses the PackBits copy of a multi-page TIFF against the source's page count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tessconv {

// The number of pages to take from the copy at `copy_path` of a source of `source_pages` pages:
// the copy's own count when it holds at least one page and no more than the source (a copy
// that stopped at a page it could not copy is shorter). nullopt when the copy cannot be used.
std::optional<std::int32_t> accepted_copy_pages(platform::Platform& os,
                                                const std::string& copy_path,
                                                std::int32_t source_pages);

}  // namespace tessconv
