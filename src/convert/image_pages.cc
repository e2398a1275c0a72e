#include "convert/image_pages.h"

#include <cstdlib>

#include "convert/converted_copy.h"
#include "convert/source_files.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

// One progress or reset line of the extraction, drawn over by the next status output.
void print_extraction_line(Reporter& reporter, ExtractionEvent event, int converted_so_far,
                           long long percent) {
  const std::string share = std::to_string(percent) + "%        ";
  reporter.files_progress(converted_so_far, event == ExtractionEvent::finished
                                                ? "\tCurrent Tiff Page(s) Converted: " + share
                                                : "\tAnalyzing Current Tiff File: " + share);
}

}  // namespace

// Old-style JPEG pages cannot be handed to the page loader reliably, so a multi-page file that
// holds one is rewritten page by page into a PackBits copy in the application-data folder.
std::optional<TemporaryCopy> ImagePages::rewrite_old_jpeg_source(const std::string& source_path,
                                                                 std::int32_t source_pages,
                                                                 std::int32_t* copied,
                                                                 int converted_so_far,
                                                                 bool* refused) {
  *refused = false;
  std::string folder;
  if (!os_.app_data_folder(&folder)) return std::nullopt;  // convert the source itself
  append_backslash(folder, os_);
  std::string name;
  file_name_part(&name, source_path, os_);
  std::optional<TemporaryCopy> copy = TemporaryCopy::create(os_, folder, name);
  if (!copy) return std::nullopt;
  const ExtractionProgress progress = [this, converted_so_far](ExtractionEvent event,
                                                               long long percent) {
    print_extraction_line(reporter_, event, converted_so_far, percent);
  };
  // Nothing usable copied: the pages come from the source, and the file created for the copy
  // goes away now rather than lingering until the clean-up.
  if (extract_tiff_pages(os_, copier_, source_path, copy->path(), source_pages, progress) !=
      Extraction::pages_copied) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> copy_pages =
      accepted_copy_pages(os_, copy->path(), source_pages);
  if (!copy_pages) {
    *refused = true;
    return std::nullopt;
  }
  // A shorter copy does not shorten the source: the selection still counts the source's pages.
  *copied = *copy_pages;
  return copy;
}

// The progress line after a page: files converted so far and the share of the walk done,
// cut to a whole percentage.
void ImagePages::print_page_progress(int converted_so_far, std::int64_t done,
                                     std::int64_t total) {
  const std::int64_t percent = total > 0 ? done * 100 / total : 100;
  reporter_.files_progress(converted_so_far, "\tCurrent Tiff Page(s) Converted: " +
                                                std::to_string(percent) + "%        ");
}

void ImagePages::walk_selected_pages(pdfw::Document& document, pdfw::PageLoader& loader,
                                     const PageFiles& files, int page_count,
                                     int converted_so_far, bool* page_open, WalkTally* tally) {
  pdfw::ImportOptions import;
  // PDF 1.3 has no soft masks.
  import.allow_smask = document.version() != pdfw::PdfVersion::pdf_1_3;
  // PDF/A has no LZW.
  import.allow_lzw = !document.pdf_a();

  auto page_step = [&](int page, bool last_of_walk) {
    ++tally->tried;
    pdfw::PdfImage loaded;
    std::string problem;
    std::optional<pdfw::ImageRef> image;
    if (loader.load(files.of(page), page, import, &loaded, &problem)) {
      image = document.add_image(std::move(loaded), &problem);
    }
    if (!image) {
      if (tally->first_failed == 0) {
        tally->first_failed = page;
        tally->first_problem = problem;
      }
      return;
    }
    ++tally->added;
    *page_open = true;
    layout_.begin_page(document);
    document.place(*image, layout_.placement());
    if (!last_of_walk) {
      document.end_page();
      *page_open = false;
    }
  };

  if (selection_.mode() == RangeMode::page_list) {
    const int range_count = selection_.walk_count();
    std::int64_t total = 0;
    for (int r = 0; r < range_count; ++r) {
      const PageWalk walk = selection_.walk(r, page_count);
      total += std::abs(walk.stop - walk.first);
    }
    std::int64_t handled = 0;
    for (int r = 0; r < range_count; ++r) {
      const PageWalk walk = selection_.walk(r, page_count);
      const int step = walk.step();
      for (int page = walk.first; step > 0 ? page < walk.stop : page > walk.stop; page += step) {
        ++handled;
        page_step(page, r == range_count - 1 && page + step == walk.stop);
        print_page_progress(converted_so_far, handled, total);
      }
    }
  } else {
    // One upward walk; its progress is the page reached against the file's page count.
    const PageWalk walk = selection_.walk(0, page_count);
    for (int page = walk.first; page < walk.stop; ++page) {
      page_step(page, page + 1 == walk.stop);
      print_page_progress(converted_so_far, page, page_count);
    }
  }
}

SourcePages ImagePages::add(pdfw::Document& document, pdfw::PageLoader& loader,
                            const std::string& source_path, int converted_so_far) {
  const std::optional<TiffPageCount> count = count_tiff_pages(os_, source_path);
  // A file that cannot be counted is still tried as a one-page file.
  std::int32_t page_count = count ? count->pages : 1;

  bool refused = false;
  std::int32_t copied = 0;
  std::optional<TemporaryCopy> copy =
      count && count->has_old_jpeg && page_count > 1
          ? rewrite_old_jpeg_source(source_path, page_count, &copied, converted_so_far, &refused)
          : std::nullopt;
  if (refused) return SourcePages::none_added;

  // A library error passes on from here, and takes the copy with it: it must not outlive the
  // document.
  bool page_open = false;
  WalkTally tally;
  const PageFiles files{source_path, copy ? &copy->path() : nullptr, copied};
  walk_selected_pages(document, loader, files, page_count, converted_so_far, &page_open, &tally);
  // The copy's file is closed, so the copy can go before the last page is ended.
  loader.release();
  copy.reset();
  reporter_.files_progress(converted_so_far, "\tCurrent Tiff Page(s) Converted: 100%        ");
  if (page_open) document.end_page();
  warn_pages_left_out(source_path, tally);
  return tally.added > 0 ? SourcePages::added : SourcePages::none_added;
}

// "3 of 4 pages converted; page 2: <why>", with the number of further pages left out when
// there are more: the console and the run log say only whether the source went in.
void ImagePages::warn_pages_left_out(const std::string& source_path, const WalkTally& tally) {
  if (tally.first_failed == 0) return;
  std::string text = source_path + ": " + std::to_string(tally.added) + " of " +
                     std::to_string(tally.tried) + " pages converted; page " +
                     std::to_string(tally.first_failed);
  if (!tally.first_problem.empty()) text += ": " + tally.first_problem;
  const int more = tally.tried - tally.added - 1;
  if (more > 0) text += "; " + std::to_string(more) + " more not converted";
  reporter_.warn("%s", text.c_str());
}

}  // namespace tessconv
