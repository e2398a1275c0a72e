// Page counting, old-style JPEG detection and the page-by-page PackBits copy of a TIFF file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "tiffcopy/page_copier.h"

struct tiff;  // libtiff's TIFF handle

namespace tessconv {

// What counting a file's pages finds.
struct TiffPageCount {
  std::int32_t pages = 0;  // at least 1
  // Some page is compressed with old-style JPEG (compression 6), which the page loader cannot
  // be handed reliably.
  bool has_old_jpeg = false;
};

// Switches libtiff's error and warning handlers off; done before the first TIFF is opened.
// Safe to call any number of times; count_tiff_pages and extract_tiff_pages call it too.
void silence_libtiff();

// The pages of the file at `path`, its reduced-resolution images left out (overviews and
// thumbnails, see tiffio/page_directories.h); nullopt when it is no regular file or libtiff
// cannot open it.
std::optional<TiffPageCount> count_tiff_pages(platform::Platform& os, const std::string& path);

enum class Extraction {
  copy_not_created,   // the copy could not be created
  source_not_opened,  // the source could not be opened
  nothing_copied,     // not even the first page could be copied
  pages_copied,       // at least one page is in the copy
};

enum class ExtractionEvent {
  page_copied,  // with the share of the source's pages copied so far
  finished,     // the copy is closed (share 0)
};
// Told of every page copied, and once at the end, so that the caller can draw progress lines.
// May be empty.
using ExtractionProgress = std::function<void(ExtractionEvent event, long long percent)>;

// Writes every page of `source_path` (its reduced-resolution images left out, as counting
// leaves them out) into a PackBits TIFF at `copy_path` (created or replaced),
// page by page, starting a new file for `copier`. `source_pages` is the count the shares are
// taken of. After each page copied `progress` hears page_copied with the share so far, after
// the last page once more with 100, and finished when the copy is closed (unless the copy or
// the source could not be opened). When a page cannot be copied the extraction stops there
// and the copy holds exactly the pages finished before it.
Extraction extract_tiff_pages(platform::Platform& os, PageCopier& copier,
                              const std::string& source_path, const std::string& copy_path,
                              std::int32_t source_pages, const ExtractionProgress& progress);

// Opens the source for copying (libtiff mode "r"); the path is used whole, commas included.
// Null when it is no regular file or libtiff cannot open it.
::tiff* open_source_tiff(platform::Platform& os, const std::string& path);

}  // namespace tessconv
