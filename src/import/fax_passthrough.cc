#include "import/fax_passthrough.h"

#include "base/worker_pool.h"
#include "codec/fax_rows.h"
#include "import/fax_stream.h"
#include "import/page_import.h"
#include "import/page_limits.h"
#include "import/raw_strips.h"

namespace tessconv::pdfw {

namespace {

// Readers treat damaged fax data in different ways: one stops at the bad row, another draws
// noise, a third refuses the page. The file's own Group 4 data passes through only when every
// strip of it reads as a conforming coder writes it (our own strict reading, which never fills a
// row of pixels), or else when libtiff decodes it without an error or a warning; damaged data is
// decoded and coded afresh, so that every reader shows what libtiff read.
bool g4_strips_read_strictly(const PageStrips& page, const TiffPageInfo& info) {
  for (std::uint32_t s = 0; s < page.count(); ++s) {
    if (!fax::read_g4(page.data(s), page.size(s), info.width, rows_in_strip(info, s))) return false;
  }
  return true;
}

bool libtiff_decodes_cleanly(TiffFile& file, const TiffPageInfo& info) {
  TIFF* tif = file.tiff();
  // Row by row into one row's buffer: the decoder's output stays in the cache, and no buffer
  // of the page's size is set up for samples that are thrown away. Still, every sample of the
  // page is decoded, which is held to the limit of decoding a page (a page above it is then
  // left to the decoder, which refuses it).
  const tmsize_t row_size = TIFFScanlineSize(tif);
  if (row_size <= 0 ||
      static_cast<std::uint64_t>(row_size) * info.height > kMaxDecodedPageBytes) {
    return false;
  }
  ScratchBytes row(static_cast<std::size_t>(row_size));
  file.clear_error();
  const int warnings_before = file.warnings();
  for (std::uint32_t y = 0; y < info.height; ++y) {
    if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return false;
  }
  return file.error().empty() && file.warnings() == warnings_before;
}

// Group 3 data is coded afresh as Group 4 while it is read strictly: that reading finds each
// row's changing elements, from which the Group 4 codes follow, and Group 4 is the shorter code
// (no end-of-line code a row, rows coded against the row above). Data that does not read
// strictly leaves the page to be decoded by libtiff and coded afresh from its rows.
bool recode_g3_page(const PageStrips& page, const TiffPageInfo& info, ScratchBytes* g4) {
  const std::uint32_t strips = page.count();
  std::vector<const std::uint8_t*> data(strips);
  std::vector<std::size_t> sizes(strips);
  std::vector<std::uint32_t> rows(strips);
  for (std::uint32_t s = 0; s < strips; ++s) {
    data[s] = page.data(s);
    sizes[s] = page.size(s);
    rows[s] = rows_in_strip(info, s);
  }
  const bool two_d = (info.t4_options & GROUP3OPT_2DENCODING) != 0;
  return fax::recode_g3_as_g4(data, sizes, rows, info.width, two_d, g4);
}

// The check of a page's fax data (`page`: its strips as read from `file`): whether it may reach
// the PDF, and for Group 3 data its rows coded as Group 4 in `g4`.
bool check_fax_page(TiffFile& file, const TiffPageInfo& info, const PageStrips& page,
                    ScratchBytes* g4) {
  if (info.compression == COMPRESSION_CCITTFAX3) return recode_g3_page(page, info, g4);
  return g4_strips_read_strictly(page, info) || libtiff_decodes_cleanly(file, info);
}

// Whether the page is fax data whose coded bits a PDF filter can carry.
bool fax_may_pass(const TiffPageInfo& info, const PageColor& color) {
  const bool g3 = info.compression == COMPRESSION_CCITTFAX3;
  const bool g4 = info.compression == COMPRESSION_CCITTFAX4;
  return (g3 || g4) && info.bits == 1 && info.spp == 1 && samples_pass_unchanged(info, color);
}

// A Group 4 page in several strips: each strip's first row refers to a white row above it, so
// the strips are joined by coding that row afresh against the last row of the strip before it.
// Reading the strips to find those rows is also the page's check; a strip that does not read
// strictly leaves the page to be decoded and coded afresh.
bool join_g4_page(const PageStrips& page, const TiffPageInfo& info, const PageColor& color,
                  PdfImage* image) {
  const std::uint32_t strips = page.count();
  std::vector<fax::G4Strip> found(strips);
  if (!walk_every_strip(page, [&](std::uint32_t s) {
        return fax::read_g4(page.data(s), page.size(s), info.width, rows_in_strip(info, s), &found[s]);
      })) {
    return false;
  }
  std::vector<const std::uint8_t*> data(strips);
  for (std::uint32_t s = 0; s < strips; ++s) data[s] = page.data(s);
  ScratchBytes coded;
  fax::write_g4_strips(data, found, info.width, &coded);
  image->decode = color.decode;
  set_fax_data(image, std::move(coded));
  return true;
}

// Whether the page is fax data the check would be made for before passing it through (a Group 4
// page in several strips is checked as its strips are joined).
bool fax_check_applies(const TiffPageInfo& info, const PageColor& color) {
  return fax_may_pass(info, color) &&
         !(info.compression == COMPRESSION_CCITTFAX4 && strips_in_plane(info) != 1);
}

// Checks the page after `ahead->page` on a handle of its own; false when there is no such page
// or the check does not apply to it.
bool check_next_page(const FaxCheckAhead& ahead, bool* clean, ScratchBytes* g4) {
  std::string error;
  if (ahead.next == nullptr ||
      !ahead.next->go_to_page(ahead.path, ahead.stamp, ahead.page + 1, &error)) {
    return false;
  }
  TiffFile& next = ahead.next->file();
  TiffPageInfo info;
  PageColor color;
  if (!read_page_info(next.tiff(), &info, &error) ||
      !describe_page_color(next.tiff(), info, &color, &error) || !fax_check_applies(info, color)) {
    return false;
  }
  // Strips that cannot be read leave no verdict: the page fails to pass when it is loaded.
  PageStrips page;
  if (!page.read(next, info, strips_in_plane(info))) return false;
  *clean = check_fax_page(next, info, page, g4);
  return true;
}

// The check for the page being loaded: a verdict made ahead when there is one, else the check
// of this page and, on the pool at once, of the next.
bool page_checks_clean(TiffFile& file, const TiffPageInfo& info, const PageStrips& page,
                       FaxCheckAhead* ahead, ScratchBytes* g4) {
  if (ahead == nullptr) return check_fax_page(file, info, page, g4);
  if (ahead->checked_page == ahead->page) {
    ahead->checked_page = 0;
    *g4 = std::move(ahead->checked_g4);
    return ahead->checked_clean;
  }
  ahead->checked_page = 0;
  bool clean = false;
  bool next_clean = false;
  bool next_checked = false;
  ScratchBytes next_g4;
  if (!pool_can_help() ||
      !run_each_index(2, [&](std::size_t i) {
        if (i == 0) {
          clean = check_fax_page(file, info, page, g4);
        } else {
          next_checked = check_next_page(*ahead, &next_clean, &next_g4);
        }
      })) {
    return check_fax_page(file, info, page, g4);
  }
  if (next_checked) {
    ahead->checked_page = ahead->page + 1;
    ahead->checked_clean = next_clean;
    ahead->checked_g4 = std::move(next_g4);
  }
  return clean;
}

}  // namespace

bool pass_fax_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image, FaxCheckAhead* ahead) {
  if (!fax_may_pass(info, color)) return false;
  const bool g4 = info.compression == COMPRESSION_CCITTFAX4;
  const std::uint32_t strips = strips_in_plane(info);
  // The strips are read once, for the check and for the stream.
  PageStrips page;
  if (!page.read(file, info, strips)) return false;
  if (g4 && strips != 1) return join_g4_page(page, info, color, image);
  ScratchBytes coded;
  if (!page_checks_clean(file, info, page, ahead, &coded)) return false;
  if (g4) coded.assign(page.data(0), page.data(0) + page.size(0));
  image->decode = color.decode;
  set_fax_data(image, std::move(coded));
  return true;
}

}  // namespace tessconv::pdfw
