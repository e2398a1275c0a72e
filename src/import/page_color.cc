#include "import/page_color.h"

#include <algorithm>
#include <cstring>

namespace tessconv::pdfw {

namespace {

bool pdf_depth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// ICC profiles go in only when their colour space is the image's: a profile whose component
// count disagrees with the image makes readers reject the image.
bool icc_matches(const std::vector<std::uint8_t>& icc, ColorFamily family) {
  if (icc.size() < 132 || std::memcmp(&icc[36], "acsp", 4) != 0) return false;
  const std::uint32_t declared = (std::uint32_t{icc[0]} << 24) | (std::uint32_t{icc[1]} << 16) |
                                 (std::uint32_t{icc[2]} << 8) | icc[3];
  if (declared > icc.size() || declared < 132) return false;
  const char* want = family == ColorFamily::device_gray  ? "GRAY"
                     : family == ColorFamily::device_rgb ? "RGB "
                     : family == ColorFamily::device_cmyk ? "CMYK"
                                                          : nullptr;
  return want != nullptr && std::memcmp(&icc[16], want, 4) == 0;
}

// The alpha sample among the extra samples, and whether colour is pre-multiplied by it.
void find_alpha(const TiffPageInfo& info, int color_channels, PageColor* c) {
  for (std::size_t k = 0; k < info.extra_samples.size(); ++k) {
    const int sample = color_channels + static_cast<int>(k);
    if (sample >= info.spp) break;
    if (info.extra_samples[k] == EXTRASAMPLE_ASSOCALPHA ||
        info.extra_samples[k] == EXTRASAMPLE_UNASSALPHA) {
      c->alpha_sample = sample;
      c->premultiplied = info.extra_samples[k] == EXTRASAMPLE_ASSOCALPHA;
      return;
    }
  }
  // RGB with a fourth sample and no ExtraSamples tag: libtiff (and the writers it follows)
  // read the fourth sample as associated alpha.
  if (info.extra_samples.empty() && info.photometric == PHOTOMETRIC_RGB && info.spp == 4 &&
      color_channels == 3) {
    c->alpha_sample = 3;
    c->premultiplied = true;
  }
}

}  // namespace

bool describe_page_color(TIFF* tif, const TiffPageInfo& info, PageColor* out,
                         std::string* error) {
  PageColor c;
  if (info.sample_format == SAMPLEFORMAT_IEEEFP || info.sample_format == SAMPLEFORMAT_COMPLEXINT ||
      info.sample_format == SAMPLEFORMAT_COMPLEXIEEEFP) {
    *error = "floating-point and complex samples are not supported";
    return false;
  }
  const bool gray = info.photometric == PHOTOMETRIC_MINISBLACK ||
                    info.photometric == PHOTOMETRIC_MINISWHITE;
  // libtiff's RGBA conversion is the one decoder for old-style JPEG (it cannot be read by
  // scanline) and for subsampled YCbCr that is not JPEG-compressed.
  const bool ycbcr_via_rgba =
      info.photometric == PHOTOMETRIC_YCBCR &&
      !(info.compression == COMPRESSION_JPEG && info.planar == PLANARCONFIG_CONTIG);
  if (info.compression == COMPRESSION_OJPEG || ycbcr_via_rgba ||
      info.photometric == PHOTOMETRIC_LOGL || info.photometric == PHOTOMETRIC_LOGLUV) {
    c.via_rgba = true;
    const bool one_channel = gray || info.photometric == PHOTOMETRIC_LOGL;
    c.space.family = one_channel ? ColorFamily::device_gray : ColorFamily::device_rgb;
    c.tiff_channels = c.space.components();
    *out = std::move(c);
    return true;
  }

  int channels = 0;
  bool inverted = false;  // sample 0 is full intensity (white-is-zero, ink amounts)
  switch (info.photometric) {
    case PHOTOMETRIC_MINISWHITE:
      inverted = true;
      [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
      c.space.family = ColorFamily::device_gray;
      channels = 1;
      break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:  // JPEG-compressed: libtiff's JPEG codec hands out RGB
      c.space.family = ColorFamily::device_rgb;
      channels = 3;
      break;
    case PHOTOMETRIC_PALETTE:
      c.space.family = ColorFamily::device_rgb;
      channels = 1;
      break;
    case PHOTOMETRIC_SEPARATED: {
      if (info.inkset != INKSET_CMYK) {
        *error = "separated page with an ink set other than CMYK";
        return false;
      }
      std::uint16_t inks = 4;
      if (!TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inks)) {
        inks = static_cast<std::uint16_t>(
            std::max<int>(1, info.spp - static_cast<int>(info.extra_samples.size())));
      }
      if (inks == 4) {
        c.space.family = ColorFamily::device_cmyk;
      } else if (inks == 3) {  // cyan, magenta, yellow: the complements of red, green, blue
        c.space.family = ColorFamily::device_rgb;
        inverted = true;
      } else if (inks == 1) {  // one ink: darker as the sample grows
        c.space.family = ColorFamily::device_gray;
        inverted = true;
      } else {
        *error = "separated page with " + std::to_string(inks) + " inks";
        return false;
      }
      channels = inks;
      break;
    }
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB: {
      if (info.bits != 8 && info.bits != 16) {
        *error = "Lab pages need 8 or 16 bits per sample";
        return false;
      }
      c.space.family = ColorFamily::lab;
      float* wp = nullptr;
      if (TIFFGetFieldDefaulted(tif, TIFFTAG_WHITEPOINT, &wp) && wp != nullptr && wp[1] > 0) {
        // Chromaticity (x, y) to the XYZ of a white of luminance 1.
        c.space.white_point = {wp[0] / wp[1], 1.0, (1.0 - wp[0] - wp[1]) / wp[1]};
      }
      channels = 3;
      break;
    }
    default:
      *error = "unsupported photometric interpretation " + std::to_string(info.photometric);
      return false;
  }
  if (info.spp < channels) {
    *error = "the page has fewer samples than its colour model needs";
    return false;
  }
  c.tiff_channels = channels;
  find_alpha(info, channels, &c);

  if (info.photometric == PHOTOMETRIC_PALETTE) {
    if (info.bits > 16) {
      *error = "palette pages need at most 16 bits per sample";
      return false;
    }
    std::uint16_t* r = nullptr;
    std::uint16_t* g = nullptr;
    std::uint16_t* b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || r == nullptr || g == nullptr ||
        b == nullptr) {
      *error = "palette page without a colour map";
      return false;
    }
    // Colour maps hold 16-bit values; some writers store 8-bit values in them (v, not v x 257):
    // a map whose entries all lie below 256 is read as such.
    const std::size_t n = std::size_t{1} << info.bits;
    bool eight_bit = true;
    for (std::size_t i = 0; i < n && eight_bit; ++i) eight_bit = r[i] < 256 && g[i] < 256 && b[i] < 256;
    c.space.palette.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t v[3] = {r[i], g[i], b[i]};
      for (int k = 0; k < 3; ++k) {
        c.space.palette[3 * i + k] = static_cast<std::uint8_t>(eight_bit ? v[k] : v[k] >> 8);
      }
    }
    // Indexed colour spaces have at most 256 entries: deeper palettes are looked up on decoding.
  } else {
    // /Decode: the range of each component, reversed where sample 0 is full intensity, and
    // stretched where samples of an odd depth are carried in 8-bit bytes unchanged.
    const bool widened = !pdf_depth(info.bits) && info.bits < 8;
    const double widen = widened ? 255.0 / ((1u << info.bits) - 1) : 1.0;
    bool needed = false;
    std::vector<double> decode;
    for (int k = 0; k < channels; ++k) {
      double lo = 0;
      double hi = 1;
      if (c.space.family == ColorFamily::lab) {
        lo = k == 0 ? 0 : c.space.lab_range[2 * (k - 1)];
        hi = k == 0 ? 100 : c.space.lab_range[2 * (k - 1) + 1];
      }
      if (inverted) std::swap(lo, hi);
      hi = lo + (hi - lo) * widen;
      needed = needed || inverted || widened;
      decode.push_back(lo);
      decode.push_back(hi);
    }
    if (needed) c.decode = std::move(decode);
  }

  if (!info.icc_profile.empty() && !inverted && c.space.family != ColorFamily::lab &&
      icc_matches(info.icc_profile, c.space.family)) {
    c.space.icc_profile = info.icc_profile;
  }
  *out = std::move(c);
  return true;
}

}  // namespace tessconv::pdfw
