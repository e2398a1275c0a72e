// The compressed bytes of a TIFF page's strips, as the file stores them: what the pass-through
// paths hand to PDF filters instead of decoding.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "codec/sample_raster.h"
#include "import/page_color.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Appends strip (on a tiled page, tile) `strip`'s stored bytes to `out`, with the bit order of
// each byte reversed when the page's FillOrder is 2 (every codec reads its data most significant
// bit first after that). False when the strip cannot be read in full.
bool append_raw_strip(TiffFile& file, const TiffPageInfo& info, std::uint32_t strip,
                      ScratchBytes* out);

// The stored bytes of a page's first strips, all in memory at once, for the paths that walk the
// strips side by side before joining them.
class PageStrips {
 public:
  // Reads strips [0, count) with FillOrder applied as append_raw_strip does. Where the file keeps
  // them one after the other, as writers do, that is a single read rather than two system calls
  // a strip. False when a strip is empty or cannot be read in full, or the strips together are
  // larger than a page may decode to.
  bool read(TiffFile& file, const TiffPageInfo& info, std::uint32_t count);
  // Reads as read() does and calls walk(strip) for every strip (each walk must be independent
  // of the others): on the pool as soon as a strip's bytes are in, while the rest are
  // still being read here, then here and on the pool. False when the reading or a walk fails.
  bool read_and_walk(TiffFile& file, const TiffPageInfo& info, std::uint32_t count,
                     const std::function<bool(std::uint32_t)>& walk);
  std::uint32_t count() const { return static_cast<std::uint32_t>(start_.size()); }
  const std::uint8_t* data(std::uint32_t strip) const { return bytes_.data() + start_[strip]; }
  std::size_t size(std::uint32_t strip) const { return size_[strip]; }
  // The strips' bytes together.
  std::uint64_t total() const { return total_; }

 private:
  // Sizes the buffer and finds where each strip goes; false as read() is.
  bool plan(TiffFile& file, const TiffPageInfo& info, std::uint32_t count);
  // The strips as one span of the file, `progress` told the bytes in after each piece.
  bool read_span(TiffFile& file, const std::function<void(std::size_t)>& progress);
  // The strips one by one, packed in order.
  bool read_each(TiffFile& file);

  ScratchBytes bytes_;
  std::uint64_t span_first_ = 0;
  bool one_span_ = false;
  bool reverse_bits_ = false;
  std::vector<std::size_t> start_;
  std::vector<std::size_t> size_;
  std::uint64_t total_ = 0;
};

// Calls walk(strip) for every strip of `page`, here and on the pool at once (each
// walk must be independent of the others); `first_here` as run_each_index takes it. True when
// every walk returned true.
bool walk_every_strip(const PageStrips& page, const std::function<bool(std::uint32_t)>& walk,
                      const std::function<void()>& first_here = {});

// Sets image->data to `coded`, the page's samples through PDF filter `filter`, with the
// /DecodeParms of TIFF's horizontal predictor where the page uses it, and the page's /Decode.
void set_predicted_data(PdfImage* image, const TiffPageInfo& info, const PageColor& color,
                        ScratchBytes coded, const char* filter);

// Strips of one plane, and the rows strip `index` holds.
std::uint32_t strips_in_plane(const TiffPageInfo& info);
std::uint32_t rows_in_strip(const TiffPageInfo& info, std::uint32_t index);

// Bytes of one decoded row of a contiguous page.
std::uint64_t decoded_row_bytes(const TiffPageInfo& info);

// True when the page's decoded samples are exactly the samples of its PDF image (only then can
// its coded data be handed to a PDF filter): one plane (or one sample), a PDF bit depth, no
// extra samples, unsigned samples (Lab's signed a* and b* excluded), no deep palette.
bool samples_pass_unchanged(const TiffPageInfo& info, const PageColor& color);

}  // namespace tessconv::pdfw
