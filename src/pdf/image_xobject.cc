/*
 * Validates a PdfImage and serialises it through an ObjectWriter as an image XObject. check_image
 * returns the first problem as text, running check_raster on the image and again on its soft mask;
 * write_image_xobject runs no checks of its own. Writing goes depth first: the ICC profile stream
 * and the soft mask are written before the image reserves its own number, so their object numbers
 * are known when its dictionary refers to them. The FlateCompressor compresses profiles and any
 * sample data handed over without a filter.
 */
#include "pdf/image_xobject.h"

#include <cmath>

#include "pdf/syntax.h"

namespace tessconv::pdfw {

namespace {

bool known_filter(const std::string& filter) {
  return filter.empty() || filter == "FlateDecode" || filter == "CCITTFaxDecode" ||
         filter == "DCTDecode" || filter == "LZWDecode" || filter == "RunLengthDecode";
}

// Only ASCII letters and digits pass, so each parameter name can go into /DecodeParms as a PDF
// name; an empty name is refused.
bool is_parm_name(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

const char* family_name(ColorFamily family) {
  switch (family) {
    case ColorFamily::device_rgb: return "/DeviceRGB";
    case ColorFamily::device_cmyk: return "/DeviceCMYK";
    case ColorFamily::lab: return "/Lab";
    default: return "/DeviceGray";
  }
}

// The colour space the samples (or the palette entries) are in, without /Indexed.
void append_base_space(std::string* out, const ColorSpec& color, int icc_object) {
  // An ICC profile object takes precedence, and the family then appears only as the profile's
  // /Alternate.
  if (icc_object > 0) {
    out->append("[/ICCBased ");
    out->append(std::to_string(icc_object));
    out->append(" 0 R]");
    return;
  }
  if (color.family != ColorFamily::lab) {
    out->append(family_name(color.family));
    return;
  }
  out->append("[/Lab << /WhitePoint [");
  for (std::size_t i = 0; i < color.white_point.size(); ++i) {
    if (i > 0) out->push_back(' ');
    append_number(out, color.white_point[i]);
  }
  out->append("] /Range [");
  for (std::size_t i = 0; i < color.lab_range.size(); ++i) {
    if (i > 0) out->push_back(' ');
    append_number(out, color.lab_range[i]);
  }
  out->append("] >>]");
}

int write_icc_profile(ObjectWriter* writer, FlateCompressor* flate, const ColorSpec& color) {
  ScratchBytes data =
      flate->compress(color.icc_profile.data(), color.icc_profile.size());
  // The alternate is built from a copy with its profile cleared, so append_base_space writes the
  // bare family (or the Lab array) instead of pointing to a profile again.
  std::string entries = "/N " + std::to_string(color.components()) + " /Alternate ";
  ColorSpec alternate = color;
  alternate.icc_profile.clear();
  append_base_space(&entries, alternate, 0);
  entries.append(" /Filter /FlateDecode");
  const int number = writer->reserve();
  writer->write_stream(number, entries, data.data(), data.size());
  return number;
}

// What is wrong with the raster itself (size, samples, colour, data), or "".
std::string check_raster(const PdfImage& image) {
  if (image.width == 0 || image.height == 0) return "the image has no pixels";
  const int bits = image.bits_per_component;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
    return "unsupported bits per component " + std::to_string(bits);
  const std::size_t components = static_cast<std::size_t>(image.color.components());
  const bool indexed = !image.color.palette.empty();
  if (indexed) {
    const std::size_t size = image.color.palette.size();
    // Example: an RGB palette of 48 bytes holds 16 entries; 50 bytes, or 257 entries, are refused.
    if (size % components != 0 || size / components > 256)
      return "the palette does not hold whole entries, or more than 256";
  }
  // An indexed image has one sample per pixel, so its /Decode has one pair; otherwise each colour
  // component needs a pair, six numbers for RGB.
  const std::size_t decode_size = indexed ? 2 : 2 * components;
  if (!image.decode.empty() && image.decode.size() != decode_size)
    return "the decode array needs " + std::to_string(decode_size) + " numbers";
  for (const double d : image.decode) {
    if (!std::isfinite(d)) return "the decode array holds a number that is not finite";
  }
  if (!known_filter(image.data.filter)) return "unknown filter " + image.data.filter;
  for (const auto& parm : image.data.decode_parms) {
    if (!is_parm_name(parm.first)) return "bad decode parameter name '" + parm.first + "'";
  }
  if (image.data.bytes.empty()) return "the image has no data";
  if (image.data.filter.empty() && !image.data.decode_parms.empty())
    return "decode parameters without a filter";
  // Only unfiltered data can be measured against the raster; filtered data need only be non-empty.
  // Example: 19 pixels at 1 bit give (19 + 7) / 8 = 3 bytes a row, so 5 rows need 15.
  if (image.data.filter.empty()) {
    const std::size_t samples_per_row = static_cast<std::size_t>(image.width) *
                                        (indexed ? 1 : components);
    const std::size_t row_bytes = (samples_per_row * static_cast<std::size_t>(bits) + 7) / 8;
    if (image.data.bytes.size() < row_bytes * image.height)
      return "the uncompressed data is shorter than the image";
  }
  return "";
}

}  // namespace

std::string check_image(const PdfImage& image) {
  const std::string problem = check_raster(image);
  if (!problem.empty()) return problem;
  // Written as negated comparisons so that NaN, which fails every comparison, is refused as well.
  if (!(image.natural_width > 0) || !(image.natural_height > 0) ||
      !std::isfinite(image.natural_width) || !std::isfinite(image.natural_height))
    return "the image has no natural size";
  if (image.smask) {
    // These mask rules come before the mask's raster check, so a colour or nested mask is reported
    // as such.
    if (image.smask->smask) return "a soft mask cannot have a soft mask";
    if (image.smask->color.family != ColorFamily::device_gray ||
        !image.smask->color.palette.empty() || !image.smask->color.icc_profile.empty())
      return "a soft mask must be DeviceGray";
    const std::string mask_problem = check_raster(*image.smask);
    if (!mask_problem.empty()) return "soft mask: " + mask_problem;
  }
  return "";
}

int write_image_xobject(ObjectWriter* writer, FlateCompressor* flate, PdfImage* image,
                        bool allow_smask) {
  // Written first so that the image's colour space can refer to the profile by number; 0 means no
  // profile.
  const int icc_object =
      image->color.icc_profile.empty() ? 0 : write_icc_profile(writer, flate, image->color);
  int smask_object = 0;
  // The recursion passes false, so a mask's own mask is never written. The mask is released
  // whether or not it was written, which is how PDF 1.3 output drops the alpha.
  if (image->smask && allow_smask) {
    smask_object = write_image_xobject(writer, flate, image->smask.get(), false);
  }
  image->smask.reset();

  if (image->data.filter.empty()) {
    // Samples handed over uncompressed still go into the file compressed.
    image->data.bytes = flate->compress(image->data.bytes.data(), image->data.bytes.size());
    image->data.filter = "FlateDecode";
  }

  // Reserved before the dictionary is built, because the palette string is appended as part of
  // this object.
  const int number = writer->reserve();
  std::string entries = "/Type /XObject /Subtype /Image /Width " + std::to_string(image->width) +
                        " /Height " + std::to_string(image->height) + " /BitsPerComponent " +
                        std::to_string(image->bits_per_component) + " /ColorSpace ";
  const ColorSpec& color = image->color;
  if (color.palette.empty()) {
    append_base_space(&entries, color, icc_object);
  } else {
    const std::size_t entry_count =
        color.palette.size() / static_cast<std::size_t>(color.components());
    entries.append("[/Indexed ");
    append_base_space(&entries, color, icc_object);
    // hival is entries - 1: 48 RGB bytes give 16 entries and hival 15. check_raster keeps the
    // palette to whole entries, and this branch runs only for a non-empty one.
    entries.append(" " + std::to_string(entry_count - 1) + " ");
    const std::string lookup(color.palette.begin(), color.palette.end());
    writer->append_string(&entries, number, lookup);
    entries.append("]");
  }
  if (!image->decode.empty()) {
    entries.append(" /Decode [");
    for (std::size_t i = 0; i < image->decode.size(); ++i) {
      if (i > 0) entries.push_back(' ');
      append_number(&entries, image->decode[i]);
    }
    entries.append("]");
  }
  if (!image->matte.empty()) {
    // A soft mask of pre-multiplied samples: readers divide the colour out again.
    entries.append(" /Matte [");
    for (std::size_t i = 0; i < image->matte.size(); ++i) {
      if (i > 0) entries.push_back(' ');
      append_number(&entries, std::isfinite(image->matte[i]) ? image->matte[i] : 0.0);
    }
    entries.append("]");
  }
  if (smask_object > 0) entries.append(" /SMask " + std::to_string(smask_object) + " 0 R");
  const EncodedData& data = image->data;
  if (!data.filter.empty()) {
    entries.append(" /Filter ");
    append_name(&entries, data.filter);
    if (!data.decode_parms.empty()) {
      entries.append(" /DecodeParms <<");
      // Parameters keep the order they were handed over in; booleans are written as true or false,
      // integers in decimal.
      for (const auto& [name, value] : data.decode_parms) {
        entries.push_back(' ');
        append_name(&entries, name);
        entries.push_back(' ');
        if (value.kind == ParmValue::Kind::boolean) {
          entries.append(value.number != 0 ? "true" : "false");
        } else {
          entries.append(std::to_string(value.number));
        }
      }
      entries.append(" >>");
    }
  }
  writer->write_stream(number, entries, image->data.bytes.data(), image->data.bytes.size());
  // Clearing and shrinking release the sample buffer as soon as the stream is written; the image
  // keeps only its dictionary fields.
  image->data.bytes.clear();
  image->data.bytes.shrink_to_fit();
  return number;
}

}  // namespace tessconv::pdfw
