// Compressing decoded samples into a PDF image stream, where the file's own compressed data
// could not be passed through: bilevel images as CCITT Group 4, everything else with
// libdeflate, behind PNG row predictors where they pay.
#pragma once

#include <cstdint>
#include <vector>

#include "pdfwriter/pdf_image.h"
#include "pdfwriter/sample_raster.h"

namespace tessconv::pdfw {

// Sets image->data (and, for fax streams, adjusts image->decode) to carry `raster`.
// image->width, height and color must already describe it.
void compress_image_data(const SampleRaster& raster, PdfImage* image);

// The samples as one zlib stream, with PNG predictors (/Predictor 15, a filter chosen per row)
// when `predict` is true.
EncodedData deflate_samples(const SampleRaster& raster, bool predict);

// Whether PNG predictors are worth it for these samples: 8-bit samples of a continuous colour
// space whose rows, filtered, come out clearly smaller in sum of magnitudes than unfiltered.
bool predictors_pay(const SampleRaster& raster, bool indexed);

}  // namespace tessconv::pdfw
