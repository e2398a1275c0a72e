#include "import/fax_stream.h"

#include <utility>

namespace tessconv::pdfw {

namespace {
// K as /CCITTFaxDecode reads it: negative for Group 4.
constexpr long long kGroup4 = -1;
}  // namespace

void set_fax_data(PdfImage* image, ScratchBytes coded) {
  // Black runs come out as 1 with /BlackIs1 true: the samples are then libtiff's, and the image
  // keeps its /Decode. A white-is-zero page (/Decode [1 0]) is written in the form fax images
  // usually take instead: /BlackIs1 false (black as 0) and the default /Decode.
  const bool inverted = image->decode == std::vector<double>{1, 0};
  if (inverted) image->decode.clear();
  image->bits_per_component = 1;
  EncodedData& d = image->data;
  d.bytes = std::move(coded);
  d.filter = "CCITTFaxDecode";
  d.decode_parms = {
      {"K", ParmValue::integer(kGroup4)},
      {"Columns", ParmValue::integer(image->width)},
      {"Rows", ParmValue::integer(image->height)},
      // Stop after Rows rows: strips need not end with an end-of-block code, and whatever
      // follows the last row (fill, padding) must not be read as more rows.
      {"EndOfBlock", ParmValue::boolean(false)},
  };
  if (!inverted) d.decode_parms.push_back({"BlackIs1", ParmValue::boolean(true)});
}

}  // namespace tessconv::pdfw
