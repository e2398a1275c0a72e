#include "tiffcopy/tiff_analysis.h"

#include <tiffio.h>

#include <string>

#include "tiffio/page_directories.h"
#include "tiffio/source_file.h"

namespace tessconv {
namespace {

constexpr std::uint16_t kOldStyleJpeg = COMPRESSION_OJPEG;  // 6

// Sources are read, not memory-mapped ("m"): a source that another program cuts short while it
// is open would make every access to the mapped part past its new end kill the process with
// SIGBUS; read calls just come back short, which libtiff reports as a read error.
constexpr const char* kSourceMode = "rm";

long long share_copied(int pages_copied, std::int32_t page_count) {
  if (page_count <= 0) return 100;
  return static_cast<long long>(pages_copied) * 100 / page_count;
}

// libtiff writes the directory of a page it is still holding when the file is closed, also one
// whose pixel data could not be copied. Such a page must not stay in the copy: it would be
// counted as a page and read back incomplete. Every directory after the first `keep` ones is
// unlinked, so the copy reads as exactly the pages that were finished.
void drop_unfinished_pages(const std::string& copy_path, int keep) {
  TIFF* copy = platform::open_tiff(copy_path, "r+");
  if (copy == nullptr) return;
  tdir_t directories = TIFFNumberOfDirectories(copy);
  while (directories > static_cast<tdir_t>(keep) && TIFFUnlinkDirectory(copy, directories)) {
    --directories;
  }
  TIFFClose(copy);
}

}  // namespace

void silence_libtiff() {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
}

std::optional<TiffPageCount> count_tiff_pages(platform::Platform& os, const std::string& path) {
  silence_libtiff();
  // Through our own buffer: counting reads only directories, a few bytes at a time. "c": no
  // strip chopping, which counting does not need; "m": never mapped (see kSourceMode). Only a
  // regular file is opened: a FIFO would hold the run until some writer came along.
  tiffio::SourceFile file;
  TIFF* tif = os.is_regular_file(path) && file.open(path)
                  ? file.open_tiff(path.c_str(), "rcm", nullptr)
                  : nullptr;
  if (tif == nullptr) return std::nullopt;
  // Reduced-resolution images are no pages (page_directories.h), unless the file has nothing
  // else: both counts are kept until the end tells which one holds.
  TiffPageCount full;
  TiffPageCount every;
  do {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool old_jpeg = compression == kOldStyleJpeg;
    ++every.pages;
    every.has_old_jpeg = every.has_old_jpeg || old_jpeg;
    if (!tiffio::is_reduced_resolution(tif)) {
      ++full.pages;
      full.has_old_jpeg = full.has_old_jpeg || old_jpeg;
    }
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return full.pages > 0 ? full : every;
}

::tiff* open_source_tiff(platform::Platform& os, const std::string& path) {
  if (!os.is_regular_file(path)) return nullptr;
  return platform::open_tiff(path, kSourceMode);
}

Extraction extract_tiff_pages(platform::Platform& os, PageCopier& copier,
                              const std::string& source_path, const std::string& copy_path,
                              std::int32_t source_pages, const ExtractionProgress& progress) {
  silence_libtiff();
  TIFF* copy = platform::open_tiff(copy_path, "w");
  if (copy == nullptr) return Extraction::copy_not_created;
  TIFF* source = open_source_tiff(os, source_path);
  if (source == nullptr) {
    TIFFClose(copy);
    return Extraction::source_not_opened;
  }
  copier.start_file();
  auto tell = [&progress](ExtractionEvent event, long long percent) {
    if (progress) progress(event, percent);
  };

  // The copy holds the source's pages (page_directories.h): its reduced-resolution images stay
  // behind, unless the source has no other images.
  const bool every_directory = !tiffio::skip_reduced_resolution(source);
  if (every_directory) TIFFSetDirectory(source, 0);
  const auto next_page = [&] {
    return TIFFReadDirectory(source) &&
           (every_directory || tiffio::skip_reduced_resolution(source));
  };

  int pages_copied = 0;
  bool all_copied = false;
  while (copier.copy_page(source, copy) && TIFFWriteDirectory(copy)) {
    ++pages_copied;
    tell(ExtractionEvent::page_copied, share_copied(pages_copied, source_pages));
    if (!next_page()) {
      all_copied = true;
      break;
    }
  }

  if (all_copied) {
    tell(ExtractionEvent::page_copied, 100);
    TIFFClose(source);
    TIFFClose(copy);
  } else {
    TIFFClose(copy);
    TIFFClose(source);
    if (pages_copied > 0) drop_unfinished_pages(copy_path, pages_copied);
  }
  tell(ExtractionEvent::finished, 0);
  return pages_copied > 0 ? Extraction::pages_copied : Extraction::nothing_copied;
}

}  // namespace tessconv
