#include "import/fax_passthrough.h"

#include <bit>

#include "base/helper_thread.h"
#include "codec/fax_rows.h"
#include "import/fax_stream.h"
#include "import/page_import.h"
#include "import/page_limits.h"
#include "import/raw_strips.h"

namespace tessconv::pdfw {

EolScan scan_eols(const std::uint8_t* data, std::size_t size) {
  // An EOL is eleven or more 0 bits and a 1 (T.4 fill may lengthen the zeros). Within a byte
  // zeros between two 1 bits number at most six, so only the zeros that reach a byte's first 1
  // from before it can make an EOL: one look at each byte.
  EolScan scan;
  std::uint32_t run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b == 0) {
      run += 8;
      continue;
    }
    const int lead = std::countl_zero(b);
    const std::uint32_t zeros = run + static_cast<std::uint32_t>(lead);
    if (zeros >= 11) {
      scan.one_bits.push_back(i * 8 + static_cast<std::uint64_t>(lead));
      scan.zeros.push_back(zeros);
    } else if (scan.one_bits.empty()) {
      scan.data_before_first = true;
    }
    run = static_cast<std::uint32_t>(std::countr_zero(b));
  }
  return scan;
}

bool append_g3_strip(const std::uint8_t* bytes, std::size_t size, std::uint32_t rows, bool two_d,
                     bool first, bool last, ScratchBytes* out) {
  const EolScan scan = scan_eols(bytes, size);
  const std::size_t r = rows;
  if (r == 0 || scan.data_before_first || scan.one_bits.size() < r) return false;
  // In 2-D data a tag bit follows each EOL: 1 for a row coded alone. A strip's first row must
  // be one, or it would be read against the previous strip's last row.
  const auto bit_at = [&](std::uint64_t bit) {
    return bit / 8 < size && ((bytes[bit / 8] >> (7 - bit % 8)) & 1) != 0;
  };
  if (two_d && !first && !bit_at(scan.one_bits[0] + 1)) return false;
  std::size_t keep = size;
  if (scan.one_bits.size() > r && !last) {
    // EOLs past the last row's must follow each other with nothing between them but zeros
    // (and 2-D tag bits): the end-of-page code. The strip is cut where it begins.
    const std::uint64_t tag = two_d ? 1 : 0;
    for (std::size_t k = r + 1; k < scan.one_bits.size(); ++k) {
      if (scan.one_bits[k] - scan.one_bits[k - 1] != scan.zeros[k] + 1 + tag) return false;
    }
    const std::uint64_t cut = scan.one_bits[r] - scan.zeros[r];
    keep = static_cast<std::size_t>((cut + 7) / 8);
  }  // the last strip keeps its end-of-page code: readers stop after /Rows rows
  // Whatever bits end the kept part are zeros up to the next strip's first EOL: T.4 fill.
  out->insert(out->end(), bytes, bytes + keep);
  return true;
}

bool join_g3_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                    const std::vector<std::uint32_t>& rows, bool two_d,
                    ScratchBytes* out) {
  ScratchBytes joined;
  for (std::size_t s = 0; s < strips.size(); ++s) {
    if (!append_g3_strip(strips[s].data(), strips[s].size(), rows[s], two_d, s == 0,
                         s + 1 == strips.size(), &joined)) {
      return false;
    }
  }
  *out = std::move(joined);
  return true;
}

namespace {

// Readers treat damaged fax data in different ways: one stops at the bad row, another draws
// noise, a third refuses the page. The file's own data passes through only when every strip of
// it reads as a conforming coder writes it (our own strict reading, which never fills a row of
// pixels), or else when libtiff decodes it without an error or a warning; damaged data is decoded
// and coded afresh, so that every reader shows what libtiff read.
bool fax_strips_read_strictly(const PageStrips& page, const TiffPageInfo& info) {
  const bool g4 = info.compression == COMPRESSION_CCITTFAX4;
  const bool two_d = (info.t4_options & GROUP3OPT_2DENCODING) != 0;
  for (std::uint32_t s = 0; s < page.count(); ++s) {
    const std::uint32_t rows = rows_in_strip(info, s);
    const bool ok = g4 ? fax::read_g4(page.data(s), page.size(s), info.width, rows)
                       : fax::read_g3(page.data(s), page.size(s), info.width, rows, two_d);
    if (!ok) return false;
  }
  return true;
}

bool libtiff_decodes_cleanly(TiffFile& file, const TiffPageInfo& info) {
  TIFF* tif = file.tiff();
  // Row by row into one row's buffer: the decoder's output stays in the cache, and no buffer
  // of the page's size is set up for samples that are thrown away.
  const tmsize_t row_size = TIFFScanlineSize(tif);
  if (row_size <= 0 || static_cast<std::uint64_t>(row_size) > kMaxDecodedPageBytes) return false;
  ScratchBytes row(static_cast<std::size_t>(row_size));
  file.clear_error();
  const int warnings_before = file.warnings();
  for (std::uint32_t y = 0; y < info.height; ++y) {
    if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return false;
  }
  return file.error().empty() && file.warnings() == warnings_before;
}

// `page`: the page's strips as read from `file`.
bool fax_data_decodes_cleanly(TiffFile& file, const TiffPageInfo& info, const PageStrips& page) {
  return fax_strips_read_strictly(page, info) || libtiff_decodes_cleanly(file, info);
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
  set_fax_data(image, std::move(coded), kFaxGroup4);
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
bool check_next_page(const FaxCheckAhead& ahead, bool* clean) {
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
  *clean = fax_data_decodes_cleanly(next, info, page);
  return true;
}

// The check for the page being loaded: a verdict made ahead when there is one, else the check
// of this page and, on the helper thread at once, of the next.
bool page_decodes_cleanly(TiffFile& file, const TiffPageInfo& info, const PageStrips& page,
                          FaxCheckAhead* ahead) {
  if (ahead == nullptr) return fax_data_decodes_cleanly(file, info, page);
  if (ahead->checked_page == ahead->page) {
    ahead->checked_page = 0;
    return ahead->checked_clean;
  }
  ahead->checked_page = 0;
  bool clean = false;
  bool next_clean = false;
  bool next_checked = false;
  if (HelperThread::get() == nullptr ||
      !run_each_index(2, [&](std::size_t i) {
        if (i == 0) {
          clean = fax_data_decodes_cleanly(file, info, page);
        } else {
          next_checked = check_next_page(*ahead, &next_clean);
        }
      })) {
    return fax_data_decodes_cleanly(file, info, page);
  }
  if (next_checked) {
    ahead->checked_page = ahead->page + 1;
    ahead->checked_clean = next_clean;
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
  if (!page_decodes_cleanly(file, info, page, ahead)) return false;
  const bool two_d = (info.t4_options & GROUP3OPT_2DENCODING) != 0;
  ScratchBytes coded;
  if (strips == 1) {
    coded.assign(page.data(0), page.data(0) + page.size(0));
  } else {
    coded.reserve(static_cast<std::size_t>(page.total()));
    for (std::uint32_t s = 0; s < strips; ++s) {
      if (!append_g3_strip(page.data(s), page.size(s), rows_in_strip(info, s), two_d, s == 0,
                           s + 1 == strips, &coded)) {
        return false;
      }
    }
  }
  // Group 3 2-D: any positive K makes readers take each row's 1-D/2-D tag bit; the page height
  // bounds the 2-D rows that can follow a 1-D one.
  const long long k = g4 ? kFaxGroup4 : (two_d ? static_cast<long long>(info.height) : kFaxGroup3OneD);
  // Every row of Group 3 data begins with an EOL, often behind T.4 fill zeros that align it
  // (T4Options bit 2: that is fill, not /EncodedByteAlign, which aligns rows). Readers accept
  // EOLs and fill without /EndOfLine; with it, MuPDF warns about the fill before the first.
  image->decode = color.decode;
  set_fax_data(image, std::move(coded), k);
  return true;
}

}  // namespace tessconv::pdfw
