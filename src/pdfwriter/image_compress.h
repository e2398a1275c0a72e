// Compressing decoded samples into a PDF image stream, where the file's own compressed data
// could not be passed through.
#pragma once

#include "pdfwriter/pdf_image.h"
#include "pdfwriter/sample_raster.h"

namespace tessconv::pdfw {

// The samples as a /FlateDecode stream (libdeflate).
EncodedData compress_raster(const SampleRaster& raster);

}  // namespace tessconv::pdfw
