// Passing a TIFF page's CCITT fax data (Group 3 1-D and 2-D, Group 4) to /CCITTFaxDecode
// without decoding it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/page_color.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "pdf/image.h"
#include "platform/platform.h"

namespace tessconv::pdfw {

// The fax check's verdicts on pages of one file made ahead of their loading: checking a page
// means decoding it, so the page after the one being loaded is checked at the same time on the
// helper thread, and its verdict waits here for its turn.
class TiffPageSource;

struct FaxCheckAhead {
  std::string path;  // the file, as TiffPageSource has it open
  platform::FileStamp stamp;
  int page = 0;                      // the page being loaded
  TiffPageSource* next = nullptr;    // a second handle on the file, for the page after it
  // Kept from one page to the next by the caller:
  int checked_page = 0;  // the page with a verdict made ahead, 0 for none
  bool checked_clean = false;
};

// Fills image->data (and adjusts its /Decode) with the page's own fax data when a PDF filter
// can carry it: one strip of Group 3 or Group 4 data, Group 3 strips whose rows each begin with
// an end-of-line code (joined into one stream), or Group 4 strips (joined by coding each strip's
// first row afresh). False, with `image` unchanged, otherwise (damaged data among them): the
// caller decodes the page.
bool pass_fax_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image, FaxCheckAhead* ahead = nullptr);

// Where the end-of-line codes of a strip of Group 3 data lie. Exposed for tests.
struct EolScan {
  std::vector<std::uint64_t> one_bits;  // bit position of each EOL's final 1
  std::vector<std::uint32_t> zeros;     // zero bits right before it (11, or more with fill)
  bool data_before_first = false;       // a 1 bit came before the first EOL
};
EolScan scan_eols(const std::uint8_t* data, std::size_t size);

// Appends a strip of Group 3 data holding `rows` rows to `out`, the strips before it already
// there: without the end-of-page code (RTC) that may end it unless it is the `last`. False when
// its rows do not each begin with an EOL, or (2-D, not the first) it does not begin with a 1-D
// row.
bool append_g3_strip(const std::uint8_t* data, std::size_t size, std::uint32_t rows, bool two_d,
                     bool first, bool last, ScratchBytes* out);

// Joins strips held in vectors (rows[i] rows in strip i) the same way.
bool join_g3_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                    const std::vector<std::uint32_t>& rows, bool two_d,
                    ScratchBytes* out);

}  // namespace tessconv::pdfw
