// Passing a TIFF page's Deflate data (Compression 8 and 32946) to /FlateDecode without decoding
// it: one strip as it is, several strips joined into one zlib stream at the bit level.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/deflate_walk.h"
#include "import/page_color.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Fills image->data with the page's Deflate data, with /DecodeParms for its horizontal
// predictor, when the page's samples are the image's and every strip is a well-formed zlib
// stream of its rows. False, with `image` unchanged, otherwise.
bool pass_flate_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                        PdfImage* image);

// Where a zlib stream's final block lies, and its checksum.
struct ZlibStreamWalk {
  DeflateWalk deflate;
  std::uint32_t adler = 0;
};

// Walks a zlib stream that must decode to exactly `decoded_size` bytes. False when it is
// malformed or decodes to another size. Safe to call on several threads at once.
bool walk_zlib_stream(const std::uint8_t* stream, std::size_t size, std::uint64_t decoded_size,
                      ZlibStreamWalk* walk);

// Joins zlib streams into one zlib stream that decodes to their concatenation, without
// inflating them: each stream's final block is made non-final and followed by an empty stored
// block that brings the next one to a byte boundary; the checksums are combined.
class ZlibJoiner {
 public:
  // Appends to `out`, which should have room reserved for the streams' bytes.
  explicit ZlibJoiner(ScratchBytes* out);
  // Adds a stream that must decode to exactly `decoded_size` bytes. False (and the joiner is
  // spent) when it is malformed or decodes to another size.
  bool add(const std::uint8_t* stream, std::size_t size, std::uint64_t decoded_size);
  // Adds a stream walk_zlib_stream has accepted as decoding to `decoded_size` bytes.
  void add_walked(const std::uint8_t* stream, const ZlibStreamWalk& walk,
                  std::uint64_t decoded_size);
  // Adds the last stream, one this program has just made with a deflate library and has not
  // read from anywhere: it is taken whole, everything between its header and its checksum,
  // without a walk. Nothing may be added after it.
  void add_last_made_here(const std::uint8_t* stream, std::size_t size, std::uint64_t decoded_size);
  // Ends the joined stream (at least one stream must have been added).
  void finish();

 private:
  void append(const std::uint8_t* body, std::size_t body_size, const DeflateWalk& w,
              std::uint32_t adler, std::uint64_t decoded_size);

  ScratchBytes* out_;
  std::size_t open_block_ = 0;   // byte index in out_ of the last stream's final block header
  int open_bit_ = -1;            // its bit there, -1 before the first stream
  int open_tail_ = 0;            // bits used in the last byte of the last stream
  std::uint32_t adler_ = 1;
};

// The same for streams held in vectors, stream i decoding to sizes[i] bytes.
bool join_zlib_streams(const std::vector<std::vector<std::uint8_t>>& streams,
                       const std::vector<std::uint64_t>& sizes, ScratchBytes* out);

// True when `stream` is a complete zlib stream that decodes to between `min_size` and
// `max_size` bytes.
bool check_zlib_stream(const std::uint8_t* stream, std::size_t size, std::uint64_t min_size,
                       std::uint64_t max_size);

}  // namespace tessconv::pdfw
