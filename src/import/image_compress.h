// Compressing decoded samples into a PDF image stream, where the file's own compressed data
// could not be passed through: bilevel images as CCITT Group 4, everything else with
// libdeflate, behind PNG row predictors where they pay.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/sample_raster.h"
#include "pdf/image.h"

namespace tessconv::pdfw {

// Sets image->data (and, for fax streams, adjusts image->decode) to carry the samples.
// image->width, height and color must already describe them. The samples may be consumed
// (filtered where they lie).
void compress_image_data(SampleRaster* samples, PdfImage* image);

// The samples as one zlib stream; `filter` 1 to 4 puts every row through that PNG filter
// (Sub, Up, Average, Paeth; /Predictor 15), 0 leaves them as they are.
EncodedData deflate_samples(const SampleRaster& raster, int filter);

// The PNG filter worth using for these samples, 0 for none: 8-bit samples of a continuous colour
// space, judged by compressing sample rows both ways.
int choose_row_filter(const SampleRaster& raster, bool indexed);

}  // namespace tessconv::pdfw
