// Passing a TIFF page's Deflate data (Compression 8 and 32946) to /FlateDecode without decoding
// it: one strip as it is, several strips joined into one zlib stream at the bit level.
#pragma once

#include <cstdint>
#include <vector>

#include "pdfwriter/page_color.h"
#include "pdfwriter/pdf_image.h"
#include "pdfwriter/tiff_file.h"
#include "pdfwriter/tiff_page_info.h"

namespace tessconv::pdfw {

// Fills image->data with the page's Deflate data, with /DecodeParms for its horizontal
// predictor, when the page's samples are the image's and every strip is a well-formed zlib
// stream of its rows. False, with `image` unchanged, otherwise.
bool pass_flate_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                        PdfImage* image);

// Joins zlib streams, stream i decoding to exactly sizes[i] bytes, into one zlib stream that
// decodes to their concatenation, without inflating them: each stream's final block is made
// non-final and followed by an empty stored block that brings the next one to a byte boundary;
// the checksums are combined. False when a stream is malformed or decodes to another size.
bool join_zlib_streams(const std::vector<std::vector<std::uint8_t>>& streams,
                       const std::vector<std::uint64_t>& sizes, std::vector<std::uint8_t>* out);

// True when `stream` is a complete zlib stream that decodes to between `min_size` and
// `max_size` bytes.
bool check_zlib_stream(const std::vector<std::uint8_t>& stream, std::uint64_t min_size,
                       std::uint64_t max_size);

}  // namespace tessconv::pdfw
