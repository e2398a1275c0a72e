#include "pdfbuild/image_pages.h"

#include <cstdint>
#include <cstdlib>

#include "cli/console.h"
#include "pdfbuild/page_geometry.h"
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

// Old-style JPEG pages cannot be handed to the page loader reliably, so a multi-page file that
// holds one is rewritten page by page into a PackBits copy in the application-data folder.
// Returns false when the copy was made but refused: the source then gets no page. Otherwise the
// pages come from `source_path`, which names the copy when it was accepted.
bool rewrite_old_jpeg_source(std::string* source_path, tiff_info* info, int converted_so_far) {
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
  if (extract_tiff_pages(*source_path, temp_copy_path, info, converted_so_far) <= 0) {
    // Nothing usable was copied: the pages come from the source, and the file we created for
    // the copy goes away now rather than lingering until the clean-up.
    delete_temp_copy();
    return true;
  }
  if (prepare_converted_copy(source_path, temp_copy_path, info) == 0) {
    delete_temp_copy();
    return false;
  }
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
int walk_selected_pages(pdfw::Document& document, pdfw::PageLoader& loader,
                        const std::string& source_path, int page_count, int converted_so_far,
                        bool* page_open) {
  int result = 1;
  pdfw::ImportOptions import;
  // PDF 1.3 has no soft masks.
  import.allow_smask = document.version() != pdfw::PdfVersion::pdf_1_3;

  // A page that cannot be loaded or written is passed over.
  auto page_step = [&](int page, bool last_of_walk) {
    pdfw::PdfImage loaded;
    std::string problem;
    if (!loader.load(source_path, page, import, &loaded, &problem)) return;
    const std::optional<pdfw::ImageRef> image = document.add_image(std::move(loaded), &problem);
    if (!image) return;
    result = 0;
    *page_open = true;
    document.place(*image, begin_image_page(document));
    if (!last_of_walk) {
      document.end_page();
      *page_open = false;
    }
  };

  if (page_range_list.range_mode == RangeMode::page_list) {
    const int range_count = page_range_list.range_count;
    std::int64_t total = 0;
    for (int r = 0; r < range_count; ++r) {
      int first = 0;
      int stop = 0;
      next_range_page(&first, &stop, page_count, r);
      total += std::abs(stop - first);
    }
    std::int64_t handled = 0;
    for (int r = 0; r < range_count; ++r) {
      int first = 0;
      int stop = 0;
      next_range_page(&first, &stop, page_count, r);
      const int step = page_range_list.ascending == 1 ? 1 : -1;
      for (int page = first; step > 0 ? page < stop : page > stop; page += step) {
        ++handled;
        page_step(page, r == range_count - 1 && page + step == stop);
        print_page_progress(converted_so_far, handled, total);
      }
    }
  } else {
    int first = 0;
    int stop = 0;
    next_range_page(&first, &stop, page_count, -1);
    for (int page = first; page < stop; ++page) {
      page_step(page, page + 1 == stop);
      print_page_progress(converted_so_far, page, page_count);
    }
  }
  return result;
}

}  // namespace

int add_image_pages(pdfw::Document& document, pdfw::PageLoader& loader, std::string* source_path,
                    int converted_so_far) {
  tiff_info info;
  info.page_count = 0;
  info.old_jpeg = -1;
  const int counted = count_tiff_pages(*source_path, &info);
  if (counted == 0) info.page_count = 1;  // still tried as a one-page file

  temp_copy_path.clear();
  if (counted == 1 && info.old_jpeg == 2 && info.page_count > 1 &&
      !rewrite_old_jpeg_source(source_path, &info, converted_so_far)) {
    return 1;
  }

  bool page_open = false;
  int result = 1;
  try {
    result = walk_selected_pages(document, loader, *source_path, info.page_count, converted_so_far,
                                 &page_open);
  } catch (const pdfw::PdfError&) {
    // The document is abandoned by the builder; the copy must not outlive it.
    delete_temp_copy();
    throw;
  }

  // The copy's file is closed, so the copy can go before the last page is ended.
  loader.release();
  delete_temp_copy();
  print_progress("Total File(s) Converted: " + std::to_string(converted_so_far) +
                 "\tCurrent Tiff Page(s) Converted: 100%        ");
  if (page_open) document.end_page();
  return result;
}

}  // namespace tessconv
