#include "pdfbuild/image_pages.h"

#include <cstdint>
#include <cstdlib>

#include "cli/console.h"
#include "pdfbuild/page_geometry.h"
#include "pdfwriter/pdflib.h"
#include "platform/platform.h"
#include "sources/converted_copy.h"
#include "sources/page_ranges.h"
#include "sources/source_files.h"
#include "tiffpages/tiff_analysis.h"

namespace tessconv {

std::string temp_copy_path;

namespace {

// Removes the temporary copy, if one exists, and forgets its name.
void delete_temp_copy() {
  if (temp_copy_path.empty()) return;
  platform::current().delete_file(temp_copy_path);
  platform::current().forget_temp_file(temp_copy_path);
  temp_copy_path.clear();
}

// One progress or reset line of the extraction: three writes, the last a "\r" so that the
// next status output draws over it.
void print_extraction_line(ExtractionEvent event, int converted_so_far, long long percent) {
  if (!status_shown()) return;
  const std::string share = std::to_string(percent) + "%";
  console_print("Total File(s) Converted: %d\t", converted_so_far);
  if (event == ExtractionEvent::finished) {
    console_print("Current Tiff Page(s) Converted: %s        ", share.c_str());
  } else {
    console_print("Analyzing Current Tiff File: %s        ", share.c_str());
  }
  console_print("\r");
}

// Old-style JPEG pages cannot be handed to the page loader reliably, so a multi-page file that
// holds one is rewritten page by page into a PackBits copy in the application-data folder.
// Returns false when the copy was made but refused: the source then gets no page. Otherwise the
// pages come from `source_path`, which names the copy when it was accepted, and *page_count is
// the copy's.
bool rewrite_old_jpeg_source(std::string* source_path, std::int32_t* page_count,
                             int converted_so_far, PageCopier& copier) {
  std::string folder;
  if (!platform::current().app_data_folder(&folder)) return true;  // convert the source itself
  append_backslash(folder);
  std::string name;
  file_name_part(&name, *source_path);
  // The copy is created exclusively: a file already there under that name is never opened,
  // replaced or removed; a free variant of the name is taken instead.
  if (!platform::current().create_unique_file(folder, name, &temp_copy_path)) {
    temp_copy_path.clear();
    return true;
  }
  // A run interrupted while the copy exists removes it on its way out.
  platform::current().remember_temp_file(temp_copy_path);
  const ExtractionProgress progress = [converted_so_far](ExtractionEvent event, long long percent) {
    print_extraction_line(event, converted_so_far, percent);
  };
  if (extract_tiff_pages(platform::current(), copier, *source_path, temp_copy_path, *page_count,
                         progress) != Extraction::pages_copied) {
    // Nothing usable was copied: the pages come from the source, and the file we created for
    // the copy goes away now rather than lingering until the clean-up.
    delete_temp_copy();
    return true;
  }
  const std::optional<std::int32_t> copy_pages =
      accepted_copy_pages(platform::current(), temp_copy_path, *page_count);
  if (!copy_pages) {
    delete_temp_copy();
    return false;
  }
  *source_path = temp_copy_path;
  *page_count = *copy_pages;
  return true;
}

// The progress line after a page: files converted so far and the share of the walk done,
// cut to a whole percentage.
void print_page_progress(int converted_so_far, std::int64_t done, std::int64_t total) {
  const std::int64_t percent = total > 0 ? done * 100 / total : 100;
  print_progress("Total File(s) Converted: " + std::to_string(converted_so_far) +
                 "\tCurrent Tiff Page(s) Converted: " + std::to_string(percent) + "%        ");
}

// Adds the pages of the selection, one PDF page per page that loads. The last page of the walk
// is left open (*page_open) so that it can be ended after the copy is gone.
int walk_selected_pages(PDF* p, const std::string& source_path, int page_count,
                        int converted_so_far, bool* page_open) {
  int result = 1;

  auto page_step = [&](int page, bool last_of_walk) {
    const std::string options = "page " + std::to_string(page);
    const int image = PDF_load_image(p, "tiff", source_path.c_str(), 0, options.c_str());
    if (image == -1) return;
    result = 0;
    *page_open = true;
    set_page_options(p);
    place_image(p, image);
    PDF_close_image(p, image);
    if (!last_of_walk) {
      PDF_end_page(p);
      *page_open = false;
    }
  };

  const PageSelection& selection = page_range_list;
  if (selection.mode() == RangeMode::page_list) {
    const int range_count = selection.walk_count();
    std::int64_t total = 0;
    for (int r = 0; r < range_count; ++r) {
      const PageWalk walk = selection.walk(r, page_count);
      total += std::abs(walk.stop - walk.first);
    }
    std::int64_t handled = 0;
    for (int r = 0; r < range_count; ++r) {
      const PageWalk walk = selection.walk(r, page_count);
      const int step = walk.step();
      for (int page = walk.first; step > 0 ? page < walk.stop : page > walk.stop; page += step) {
        ++handled;
        page_step(page, r == range_count - 1 && page + step == walk.stop);
        print_page_progress(converted_so_far, handled, total);
      }
    }
  } else {
    // One upward walk; its progress is the page reached against the file's page count.
    const PageWalk walk = selection.walk(0, page_count);
    for (int page = walk.first; page < walk.stop; ++page) {
      page_step(page, page + 1 == walk.stop);
      print_page_progress(converted_so_far, page, page_count);
    }
  }
  return result;
}

}  // namespace

int add_image_pages(PDF* p, std::string* source_path, int converted_so_far,
                    PageCopier& copier) {
  const std::optional<TiffPageCount> count = count_tiff_pages(platform::current(), *source_path);
  // A file that cannot be counted is still tried as a one-page file.
  std::int32_t page_count = count ? count->pages : 1;

  temp_copy_path.clear();
  if (count && count->has_old_jpeg && page_count > 1 &&
      !rewrite_old_jpeg_source(source_path, &page_count, converted_so_far, copier)) {
    return 1;
  }

  bool page_open = false;
  int result = 1;
  try {
    result = walk_selected_pages(p, *source_path, page_count, converted_so_far, &page_open);
  } catch (const PdfError&) {
    // The document is abandoned by the builder; the copy must not outlive it.
    delete_temp_copy();
    throw;
  }

  // Every image taken from the copy has been released, so the copy can go before the last page
  // is ended.
  delete_temp_copy();
  print_progress("Total File(s) Converted: " + std::to_string(converted_so_far) +
                 "\tCurrent Tiff Page(s) Converted: 100%        ");
  if (page_open) PDF_end_page(p);
  return result;
}

}  // namespace tessconv
