// Passing a page's coded strips to a PDF filter joined into one stream, for the codecs whose
// strips can be joined without decoding them (Deflate, LZW). What differs between them, how a
// strip is walked and how walked strips are joined, comes in as a codec type; the walk of every
// code stays in the codec's own compiled loop.
//
// A codec type gives, as static members:
//   Walk, Joiner       what walking one strip finds (where its codes end), and the joiner that
//                      appends walked strips to the ScratchBytes it is made on (finish() ends it)
//   kFilter            the PDF filter that reads the joined stream
//   takes(info)        whether the page's TIFF compression is the codec's
//   check_whole(strip, page_bytes)          whether a page's only strip, which goes as it is,
//                                           is sound
//   walk(strip, size, decoded_size, &walk)  walks one strip; safe on several threads at once
//   joined_room(strip_bytes, strips)        the bytes to reserve for the joined stream
//   add_walked(joiner, strip, walk, decoded_size)  appends a walked strip
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "import/page_color.h"
#include "import/page_info.h"
#include "import/raw_strips.h"
#include "import/tiff_file.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Whether the page's strips can go to a PDF filter as they are, if they are well formed: its
// samples are the image's, and a predictor it uses is one PDF's /DecodeParms can state.
inline bool strips_may_pass(const TiffPageInfo& info, const PageColor& color) {
  return samples_pass_unchanged(info, color) &&
         (info.predictor == 1 || (info.predictor == 2 && info.bits == 8));
}

// Fills image->data with the page's coded strips (with /DecodeParms for its horizontal
// predictor) when the page's samples are the image's and every strip is a well-formed stream of
// its rows. False, with `image` unchanged, otherwise.
template <class Codec>
bool pass_joined_strips(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                        PdfImage* image) {
  if (!Codec::takes(info) || !strips_may_pass(info, color)) return false;
  const std::uint64_t row_bytes = decoded_row_bytes(info);
  const std::uint32_t strips = strips_in_plane(info);
  ScratchBytes coded;
  if (strips == 1) {
    if (!append_raw_strip(file, info, 0, &coded)) return false;
    if (!Codec::check_whole(coded, row_bytes * info.height)) return false;
  } else {
    // The strips are walked side by side (each walk is independent), from the first ones read
    // on, then joined in order.
    PageStrips page;
    std::vector<typename Codec::Walk> walks(strips);
    if (!page.read_and_walk(file, info, strips, [&](std::uint32_t s) {
          return Codec::walk(page.data(s), page.size(s), row_bytes * rows_in_strip(info, s),
                             &walks[s]);
        })) {
      return false;
    }
    coded.reserve(Codec::joined_room(page.total(), strips));
    typename Codec::Joiner joiner(&coded);
    for (std::uint32_t s = 0; s < strips; ++s) {
      Codec::add_walked(joiner, page.data(s), walks[s], row_bytes * rows_in_strip(info, s));
    }
    joiner.finish();
  }
  set_predicted_data(image, info, color, std::move(coded), Codec::kFilter);
  return true;
}

// Joins streams held in vectors, stream i decoding to sizes[i] bytes, with a `Joiner` whose
// add(stream, size, decoded_size) walks and appends one. False, `out` untouched, when there are
// none, the counts differ or a stream is refused.
template <class Joiner>
bool join_held_streams(const std::vector<std::vector<std::uint8_t>>& streams,
                       const std::vector<std::uint64_t>& sizes, ScratchBytes* out) {
  if (streams.empty() || streams.size() != sizes.size()) return false;
  ScratchBytes joined;
  Joiner joiner(&joined);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (!joiner.add(streams[i].data(), streams[i].size(), sizes[i])) return false;
  }
  joiner.finish();
  *out = std::move(joined);
  return true;
}

}  // namespace tessconv::pdfw
