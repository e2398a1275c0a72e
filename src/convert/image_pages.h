// Adds the selected pages of one TIFF source to an open document: one PDF page per selected
// page that loads, in the selection's order. A multi-page source with an old-style JPEG page is
// first rewritten into a PackBits copy (temporary_copy.h), whose pages are added instead; pages
// the copy lacks are loaded from the source itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/page_layout.h"
#include "convert/page_ranges.h"
#include "convert/reporter.h"
#include "convert/temporary_copy.h"
#include "import/page_import.h"
#include "pdf/document.h"
#include "platform/platform.h"
#include "tiffcopy/page_copier.h"

namespace tessconv {

enum class SourcePages { added, none_added };

class ImagePages {
 public:
  ImagePages(const PageSelection& selection, const PageLayout& layout, Reporter& reporter,
             platform::Platform& os, PageCopier& copier)
      : selection_(selection), layout_(layout), reporter_(reporter), os_(os), copier_(copier) {}

  // Adds the selected pages of the TIFF at `source_path` to `document`, loaded through
  // `loader`, drawing progress lines that show `converted_so_far` files converted. A page that
  // cannot be loaded or written is passed over, and the source's pages that were passed over
  // are told in one warning line. A library error (PdfError) is passed on, after the copy, if
  // any, is removed.
  SourcePages add(pdfw::Document& document, pdfw::PageLoader& loader,
                  const std::string& source_path, int converted_so_far);

 private:
  // The copy of a source of `source_pages` pages whose pages are taken instead of the
  // source's, with the number of pages it holds in *copied. nullopt with *refused false: the
  // source's own pages are taken (no copy could be made, or nothing usable was copied); nullopt
  // with *refused true: the copy was made but refused, and the source gets no page.
  std::optional<TemporaryCopy> rewrite_old_jpeg_source(const std::string& source_path,
                                                       std::int32_t source_pages,
                                                       std::int32_t* copied,
                                                       int converted_so_far, bool* refused);
  // The files the pages of one source are loaded from. A copy stops at the first page it
  // cannot take, so it holds the source's first `copied` pages: those come from the copy, every
  // later one from the source itself. Page n is the source's page n either way.
  struct PageFiles {
    const std::string& source;
    const std::string* copy = nullptr;
    int copied = 0;
    const std::string& of(int page) const {
      return copy != nullptr && page <= copied ? *copy : source;
    }
  };
  // The pages of one walk that were tried, and the first of those that did not go in.
  struct WalkTally {
    int tried = 0;
    int added = 0;
    int first_failed = 0;  // 1-based; 0 while none failed
    std::string first_problem;  // why it failed, when known
  };
  // Adds the pages of the selection of a source of `page_count` pages from `files`. The last
  // page of the walk is left open (*page_open) so that it can be ended after the copy is gone.
  void walk_selected_pages(pdfw::Document& document, pdfw::PageLoader& loader,
                           const PageFiles& files, int page_count, int converted_so_far,
                           bool* page_open, WalkTally* tally);
  void warn_pages_left_out(const std::string& source_path, const WalkTally& tally);
  void print_page_progress(int converted_so_far, std::int64_t done, std::int64_t total);

  const PageSelection& selection_;
  const PageLayout& layout_;
  Reporter& reporter_;
  platform::Platform& os_;
  PageCopier& copier_;
};

}  // namespace tessconv
