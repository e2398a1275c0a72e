// Writing a PdfImage as an image XObject: its colour space (device, Lab, ICC-based, indexed),
// its decode array and filter, and its soft mask.
#pragma once

#include <string>

#include "codec/flate_compressor.h"
#include "pdf/image.h"
#include "pdf/object_writer.h"

namespace tessconv::pdfw {

// Empty when `image` can be written as it is, else what is wrong with it.
std::string check_image(const PdfImage& image);

// Writes the image (and its ICC profile stream and soft mask, when it has them) and returns the
// image's object number. The image's data is consumed (encrypted in place when the document is
// encrypted). `allow_smask` false drops the soft mask: PDF 1.3 has no /SMask.
int write_image_xobject(ObjectWriter* writer, FlateCompressor* flate, PdfImage* image,
                        bool allow_smask);

}  // namespace tessconv::pdfw
