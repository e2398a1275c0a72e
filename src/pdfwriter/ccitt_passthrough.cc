#include "pdfwriter/ccitt_passthrough.h"

#include <bit>

#include "pdfwriter/fax_stream.h"
#include "pdfwriter/tiff_raw_strips.h"

namespace tessconv::pdfw {

EolScan scan_eols(const std::uint8_t* data, std::size_t size) {
  // An EOL is eleven or more 0 bits and a 1 (T.4 fill may lengthen the zeros). Within a byte
  // zeros between two 1 bits number at most six, so only the zeros that reach a byte's first 1
  // from before it can make an EOL: one look at each byte.
  EolScan scan;
  std::uint32_t run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b == 0) {
      run += 8;
      continue;
    }
    const int lead = std::countl_zero(b);
    const std::uint32_t zeros = run + static_cast<std::uint32_t>(lead);
    if (zeros >= 11) {
      scan.one_bits.push_back(i * 8 + static_cast<std::uint64_t>(lead));
      scan.zeros.push_back(zeros);
    } else if (scan.one_bits.empty()) {
      scan.data_before_first = true;
    }
    run = static_cast<std::uint32_t>(std::countr_zero(b));
  }
  return scan;
}

namespace {

bool bit_at(const std::vector<std::uint8_t>& bytes, std::uint64_t bit) {
  return bit / 8 < bytes.size() && ((bytes[bit / 8] >> (7 - bit % 8)) & 1) != 0;
}

}  // namespace

bool join_g3_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                    const std::vector<std::uint32_t>& rows, bool two_d,
                    std::vector<std::uint8_t>* out) {
  std::vector<std::uint8_t> joined;
  for (std::size_t s = 0; s < strips.size(); ++s) {
    const std::vector<std::uint8_t>& bytes = strips[s];
    const EolScan scan = scan_eols(bytes.data(), bytes.size());
    const std::size_t r = rows[s];
    if (r == 0 || scan.data_before_first || scan.one_bits.size() < r) return false;
    // In 2-D data a tag bit follows each EOL: 1 for a row coded alone. A strip's first row must
    // be one, or it would be read against the previous strip's last row.
    if (two_d && s > 0 && !bit_at(bytes, scan.one_bits[0] + 1)) return false;
    std::size_t keep = bytes.size();
    if (scan.one_bits.size() > r && s + 1 < strips.size()) {
      // EOLs past the last row's must follow each other with nothing between them but zeros
      // (and 2-D tag bits): the end-of-page code. The strip is cut where it begins.
      const std::uint64_t tag = two_d ? 1 : 0;
      for (std::size_t k = r + 1; k < scan.one_bits.size(); ++k) {
        if (scan.one_bits[k] - scan.one_bits[k - 1] != scan.zeros[k] + 1 + tag) return false;
      }
      const std::uint64_t cut = scan.one_bits[r] - scan.zeros[r];
      keep = static_cast<std::size_t>((cut + 7) / 8);
    }  // the last strip keeps its end-of-page code: readers stop after /Rows rows
    // Whatever bits end the kept part are zeros up to the next strip's first EOL: T.4 fill.
    joined.insert(joined.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  *out = std::move(joined);
  return true;
}

bool pass_fax_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                      PdfImage* image) {
  const bool g3 = info.compression == COMPRESSION_CCITTFAX3;
  const bool g4 = info.compression == COMPRESSION_CCITTFAX4;
  if ((!g3 && !g4) || info.bits != 1 || info.spp != 1 || !samples_pass_unchanged(info, color)) {
    return false;
  }
  const bool two_d = (info.t4_options & GROUP3OPT_2DENCODING) != 0;
  const std::uint32_t strips = strips_in_plane(info);
  std::vector<std::uint8_t> coded;
  if (strips == 1) {
    if (!append_raw_strip(file, info, 0, &coded)) return false;
  } else {
    if (g4) return false;  // Group 4 rows refer to the row above: strips cannot simply join
    std::vector<std::vector<std::uint8_t>> parts(strips);
    std::vector<std::uint32_t> rows(strips);
    for (std::uint32_t s = 0; s < strips; ++s) {
      if (!append_raw_strip(file, info, s, &parts[s])) return false;
      rows[s] = rows_in_strip(info, s);
    }
    if (!join_g3_strips(parts, rows, two_d, &coded)) return false;
  }
  // Group 3 2-D: any positive K makes readers take each row's 1-D/2-D tag bit; the page height
  // bounds the 2-D rows that can follow a 1-D one.
  const long long k = g4 ? kFaxGroup4 : (two_d ? static_cast<long long>(info.height) : kFaxGroup3OneD);
  image->decode = color.decode;
  set_fax_data(image, std::move(coded), k);
  if (g3) {
    // libtiff finds every Group 3 row by its EOL, skipping whatever precedes it; /EndOfLine
    // makes readers do the same. T.4 fill (zeros before an EOL, as T4Options bit 2 promises to
    // align EOLs) is part of that: it is not /EncodedByteAlign, which aligns rows instead.
    image->data.decode_parms.push_back({"EndOfLine", ParmValue::boolean(true)});
  }
  return true;
}

}  // namespace tessconv::pdfw
