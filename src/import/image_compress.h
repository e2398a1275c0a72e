// Compressing decoded samples into a PDF image stream, where the file's own compressed data
// could not be passed through or codes larger: bilevel images as CCITT Group 4, everything else
// as Flate, behind PNG row predictors chosen row by row where they pay (libdeflate, and zlib's
// literal-only coding for the noise of scans).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/sample_raster.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Sets image->data (and, for fax streams, adjusts image->decode) to carry the samples.
// image->width, height and color must already describe them. The samples may be consumed.
void compress_image_data(SampleRaster* samples, PdfImage* image);

// The samples as one zlib stream: row y behind PNG filter filters[y] (0 to 4: None, Sub, Up,
// Average, Paeth; /Predictor 15), or every row as it is when `filters` is empty.
EncodedData deflate_samples(const SampleRaster& raster, const std::vector<std::uint8_t>& filters);

// The PNG filter each row of these samples codes smallest behind, as far as can be judged
// without compressing them: one per row for 8-bit samples of a continuous colour space, none
// (an empty vector) for anything else.
std::vector<std::uint8_t> choose_row_filters(const SampleRaster& raster, bool indexed);

}  // namespace tessconv::pdfw
