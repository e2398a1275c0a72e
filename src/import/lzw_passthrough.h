// Passing a TIFF page's LZW data (Compression 5) to /LZWDecode without decoding it: TIFF's LZW
// is PDF's (codes most significant bit first, code width growing one code early, as
// /EarlyChange 1 says). One strip goes as it is; several are joined by re-packing their codes.
// The old, least-significant-bit-first LZW of early libtiff versions cannot go to a PDF filter.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/bit_writer.h"
#include "import/page_color.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Fills image->data with the page's LZW data (with /DecodeParms for its horizontal predictor)
// when the page's samples are the image's and every strip is a well-formed LZW stream of its
// rows. False, with `image` unchanged, otherwise.
bool pass_lzw_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image);

// Where the codes of an LZW strip that decode its rows end.
struct LzwStripWalk {
  std::uint64_t end_bit = 0;  // just past the code that completes the strip's bytes
  int end_width = 9;          // the width the code after it would have
};

// Walks an LZW strip that must decode to exactly `decoded_size` bytes. False when it does not
// begin with a Clear code, holds an impossible code or decodes to another size. Safe to call on
// several threads at once.
bool walk_lzw_strip(const std::uint8_t* strip, std::size_t size, std::uint64_t decoded_size,
                    LzwStripWalk* walk);

// Joins LZW strips into one LZW stream that decodes to their concatenation: a Clear code at the
// width the decoder has reached, then each strip's codes after its own opening Clear, bit for
// bit (after a Clear the decoder counts code widths as the strip's own decoder did), and one
// end-of-data code ends the whole.
class LzwJoiner {
 public:
  // Appends to `out`, which should have room reserved for the strips' bytes.
  explicit LzwJoiner(ScratchBytes* out) : bits_(out) {}
  // Adds a strip that must decode to exactly `decoded_size` bytes. False (and the joiner is
  // spent) when it does not begin with a Clear code, holds an impossible code or decodes to
  // another size.
  bool add(const std::uint8_t* strip, std::size_t size, std::uint64_t decoded_size);
  // Adds a strip walk_lzw_strip has accepted.
  void add_walked(const std::uint8_t* strip, const LzwStripWalk& walk);
  // Ends the joined stream.
  void finish();

 private:
  BitWriter bits_;
  int width_ = 9;  // the decoder's code width where the next strip begins
};

// The same for strips held in vectors, strip i decoding to sizes[i] bytes.
bool join_lzw_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                     const std::vector<std::uint64_t>& sizes, ScratchBytes* out);

// True when `strip` is an LZW stream beginning with a Clear code whose codes decode to at
// least `min_size` bytes (libtiff and readers ignore what follows).
bool check_lzw_strip(const ScratchBytes& strip, std::uint64_t min_size);

}  // namespace tessconv::pdfw
