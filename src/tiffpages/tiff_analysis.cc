#include "tiffpages/tiff_analysis.h"

#include <tiffio.h>

#include <string>

#include "cli/console.h"
#include "platform/platform.h"
#include "tiffio/source_file.h"
#include "tiffpages/page_copier.h"

namespace tessconv {
namespace {

constexpr std::uint16_t kOldStyleJpeg = COMPRESSION_OJPEG;  // 6

// Sources are read, not memory-mapped ("m"): a source that another program cuts short while it
// is open would make every access to the mapped part past its new end kill the process with
// SIGBUS; read calls just come back short, which libtiff reports as a read error.
constexpr const char* kSourceMode = "rm";

// One progress or reset line of the extraction: three writes, the last a "\r" so that the
// next status output draws over it.
void print_extraction_line(bool reset, int converted_so_far, long long percent) {
  if (!status_shown()) return;
  const std::string share = std::to_string(percent) + "%";
  console_print("Total File(s) Converted: %d\t", converted_so_far);
  if (reset) {
    console_print("Current Tiff Page(s) Converted: %s        ", share.c_str());
  } else {
    console_print("Analyzing Current Tiff File: %s        ", share.c_str());
  }
  console_print("\r");
}

long long share_copied(int pages_copied, std::int32_t page_count) {
  if (page_count <= 0) return 100;
  return static_cast<long long>(pages_copied) * 100 / page_count;
}

// libtiff writes the directory of a page it is still holding when the file is closed, also one
// whose pixel data could not be copied. Such a page must not stay in the copy: it would be
// counted as a page and read back incomplete. Every directory after the first `keep` ones is
// unlinked, so the copy reads as exactly the pages that were finished.
void drop_unfinished_pages(const std::string& copy_path, int keep) {
  TIFF* copy = TIFFOpen(copy_path.c_str(), "r+");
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

int count_tiff_pages(const std::string& path, tiff_info* info) {
  silence_libtiff();
  info->old_jpeg = 1;
  // Through our own buffer: counting reads only directories, a few bytes at a time. "c": no
  // strip chopping, which counting does not need; "m": never mapped (see kSourceMode). Only a
  // regular file is opened: a FIFO would hold the run until some writer came along.
  tiffio::SourceFile file;
  TIFF* tif = platform::current().is_regular_file(path) && file.open(path)
                  ? file.open_tiff(path.c_str(), "rcm", nullptr)
                  : nullptr;
  if (tif == nullptr) {
    info->old_jpeg = -1;
    return 0;
  }
  do {
    ++info->page_count;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression == kOldStyleJpeg) info->old_jpeg = 2;
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return 1;
}

::tiff* open_source_tiff(const std::string& path) {
  if (!platform::current().is_regular_file(path)) return nullptr;
  return TIFFOpen(path.c_str(), kSourceMode);
}

int extract_tiff_pages(const std::string& source_path, const std::string& copy_path,
                       const tiff_info* info, int converted_so_far) {
  silence_libtiff();
  TIFF* copy = TIFFOpen(copy_path.c_str(), "w");
  if (copy == nullptr) return -2;
  TIFF* source = open_source_tiff(source_path);
  if (source == nullptr) {
    TIFFClose(copy);
    return -3;
  }
  reset_copy_state();

  int pages_copied = 0;
  bool all_copied = false;
  while (copy_tiff_image(source, copy) && TIFFWriteDirectory(copy)) {
    ++pages_copied;
    print_extraction_line(false, converted_so_far, share_copied(pages_copied, info->page_count));
    if (!TIFFReadDirectory(source)) {
      all_copied = true;
      break;
    }
  }

  if (all_copied) {
    print_extraction_line(false, converted_so_far, 100);
    TIFFClose(source);
    TIFFClose(copy);
  } else {
    TIFFClose(copy);
    TIFFClose(source);
    if (pages_copied > 0) drop_unfinished_pages(copy_path, pages_copied);
  }
  print_extraction_line(true, converted_so_far, 0);
  return pages_copied > 0 ? 1 : 0;
}

}  // namespace tessconv
