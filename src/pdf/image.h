// An image ready to become a PDF image XObject: what the TIFF page importer produces and the
// document writer serialises (and encrypts, when the document is encrypted).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/scratch_bytes.h"

namespace tessconv::pdfw {

enum class ColorFamily { device_gray, device_rgb, device_cmyk, lab };

struct ColorSpec {
  ColorFamily family = ColorFamily::device_gray;
  // Non-empty: /ICCBased with this profile, /N = components(), /Alternate the family.
  std::vector<std::uint8_t> icc_profile;
  // Non-empty: /Indexed over the family (or the ICC space), hival = entries - 1; each entry is
  // components() bytes.
  std::vector<std::uint8_t> palette;
  // For lab.
  std::array<double, 3> white_point{0.9642, 1.0, 0.8249};
  std::array<double, 4> lab_range{-128, 127, -128, 127};

  int components() const {
    switch (family) {
      case ColorFamily::device_gray: return 1;
      case ColorFamily::device_cmyk: return 4;
      default: return 3;
    }
  }
};

// A decode parameter value, written as a PDF token: integers and booleans only.
struct ParmValue {
  enum class Kind { integer, boolean } kind = Kind::integer;
  long long number = 0;
  static ParmValue integer(long long v) { return {Kind::integer, v}; }
  static ParmValue boolean(bool v) { return {Kind::boolean, v ? 1 : 0}; }
};

struct EncodedData {
  ScratchBytes bytes;  // the stream's data as it goes into the file (before encryption)
  std::string filter;               // "" (none), "FlateDecode", "CCITTFaxDecode", "DCTDecode", "LZWDecode"
  std::vector<std::pair<std::string, ParmValue>> decode_parms;  // for the filter, in order
};

struct PdfImage {
  std::uint32_t width = 0;  // pixels, as stored (before orientation)
  std::uint32_t height = 0;
  int bits_per_component = 8;  // 1, 2, 4 or 8
  ColorSpec color;
  std::vector<double> decode;  // empty: the default /Decode
  EncodedData data;
  std::unique_ptr<PdfImage> smask;  // alpha, as a device_gray image (PDF 1.4 documents only)
  // In a soft mask: non-empty when the parent's samples are pre-multiplied by this alpha (TIFF
  // associated alpha), written as the mask's /Matte: the parent colour they were blended with,
  // one value per parent colour component.
  std::vector<double> matte;

  // Natural size in points of the stored raster (before orientation), after the resolution
  // fallbacks: pixels * 72 / dpi, 72 dpi when the file records none or a value out of range.
  double natural_width = 0;
  double natural_height = 0;
  int orientation = 1;  // TIFF Orientation 1..8, applied by placement, never to pixels
};

}  // namespace tessconv::pdfw
