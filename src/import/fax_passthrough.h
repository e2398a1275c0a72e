// Passing a TIFF page's CCITT fax data to /CCITTFaxDecode without decoding it to pixels: Group 4
// data as it is stored, Group 3 (1-D and 2-D) coded afresh as Group 4 from its rows' changing
// elements.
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
// worker pool, and its verdict waits here for its turn.
class TiffPageSource;

struct FaxCheckAhead {
  std::string path;  // the file, as TiffPageSource has it open
  platform::FileStamp stamp;
  int page = 0;                      // the page being loaded
  TiffPageSource* next = nullptr;    // a second handle on the file, for the page after it
  // Kept from one page to the next by the caller:
  int checked_page = 0;  // the page with a verdict made ahead, 0 for none
  bool checked_clean = false;
  ScratchBytes checked_g4;  // a Group 3 page's rows coded as Group 4 by that check
};

// Fills image->data (and adjusts its /Decode) with the page's fax data as one Group 4 stream
// when every row of it reads as a conforming coder writes it: one strip of Group 4 data as it
// is, Group 4 strips joined by coding each strip's first row afresh, Group 3 strips (whose rows
// each begin with an end-of-line code) coded as Group 4 row by row. False, with `image`
// unchanged, otherwise (damaged data among them): the caller decodes the page.
bool pass_fax_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image, FaxCheckAhead* ahead = nullptr);

}  // namespace tessconv::pdfw
