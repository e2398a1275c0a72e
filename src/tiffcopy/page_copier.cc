#include "tiffcopy/page_copier.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "tiffcopy/copy_buffers.h"
#include "tiffcopy/copy_routines.h"
#include "tiffcopy/subsampled_ycbcr.h"

namespace tessconv {

namespace {

// A page whose samples need more than kMaxCopiedPageBytes is not copied (copy_buffers.h).
bool exceeds_page_limit(TIFF* in, std::uint32_t width, std::uint32_t length, std::uint16_t bits,
                        std::uint16_t spp) {
  std::uint64_t row_bits = 0;
  std::uint64_t bytes = 0;
  const bool overflows = __builtin_mul_overflow(std::uint64_t{width} * spp, bits, &row_bits) ||
                         __builtin_mul_overflow(row_bits / 8 + (row_bits % 8 != 0), length, &bytes);
  if (!overflows && bytes <= kMaxCopiedPageBytes) return false;
  TIFFError(TIFFFileName(in), "Error, the page's %lu x %lu pixels of %u samples are too large to copy",
            static_cast<unsigned long>(width), static_cast<unsigned long>(length),
            static_cast<unsigned>(spp));
  return true;
}

}  // namespace

const std::array<CopiedTag, 33> copied_tags{{
    {TIFFTAG_SUBFILETYPE, 1, TIFF_LONG},
    {TIFFTAG_THRESHHOLDING, 1, TIFF_SHORT},
    {TIFFTAG_DOCUMENTNAME, 1, TIFF_ASCII},
    {TIFFTAG_IMAGEDESCRIPTION, 1, TIFF_ASCII},
    {TIFFTAG_MAKE, 1, TIFF_ASCII},
    {TIFFTAG_MODEL, 1, TIFF_ASCII},
    {TIFFTAG_MINSAMPLEVALUE, 1, TIFF_SHORT},
    {TIFFTAG_MAXSAMPLEVALUE, 1, TIFF_SHORT},
    {TIFFTAG_XRESOLUTION, 1, TIFF_RATIONAL},
    {TIFFTAG_YRESOLUTION, 1, TIFF_RATIONAL},
    {TIFFTAG_PAGENAME, 1, TIFF_ASCII},
    {TIFFTAG_XPOSITION, 1, TIFF_RATIONAL},
    {TIFFTAG_YPOSITION, 1, TIFF_RATIONAL},
    {TIFFTAG_RESOLUTIONUNIT, 1, TIFF_SHORT},
    {TIFFTAG_SOFTWARE, 1, TIFF_ASCII},
    {TIFFTAG_DATETIME, 1, TIFF_ASCII},
    {TIFFTAG_ARTIST, 1, TIFF_ASCII},
    {TIFFTAG_HOSTCOMPUTER, 1, TIFF_ASCII},
    {TIFFTAG_WHITEPOINT, kVariableCount, TIFF_RATIONAL},
    {TIFFTAG_PRIMARYCHROMATICITIES, kVariableCount, TIFF_RATIONAL},
    {TIFFTAG_HALFTONEHINTS, 2, TIFF_SHORT},
    {TIFFTAG_INKSET, 1, TIFF_SHORT},
    {TIFFTAG_DOTRANGE, 2, TIFF_SHORT},
    {TIFFTAG_TARGETPRINTER, 1, TIFF_ASCII},
    {TIFFTAG_SAMPLEFORMAT, 1, TIFF_SHORT},
    {TIFFTAG_YCBCRCOEFFICIENTS, kVariableCount, TIFF_RATIONAL},
    {TIFFTAG_YCBCRSUBSAMPLING, 2, TIFF_SHORT},
    {TIFFTAG_YCBCRPOSITIONING, 1, TIFF_SHORT},
    {TIFFTAG_REFERENCEBLACKWHITE, kVariableCount, TIFF_RATIONAL},
    {TIFFTAG_EXTRASAMPLES, kVariableCount, TIFF_SHORT},
    {TIFFTAG_SMINSAMPLEVALUE, 1, TIFF_DOUBLE},
    {TIFFTAG_SMAXSAMPLEVALUE, 1, TIFF_DOUBLE},
    {TIFFTAG_STONITS, 1, TIFF_DOUBLE},
}};

namespace {

constexpr std::uint32_t kUndecided32 = 4294967295u;
constexpr std::uint16_t kUndecidedPlanar = 65535;

// Storage for the first value TIFFGetField hands out: large enough for a pointer or a double
// whichever way libtiff passes the tag, so a tag it hands out differently from the way it is
// asked for can never write past the variable.
union FirstValue {
  std::uint16_t shorts[4];
  float single;
  double twice;
  void* pointer;
};

void copy_short_tag(TIFF* in, TIFF* out, std::uint32_t tag, std::uint16_t count) {
  switch (count) {
    case 1: {
      FirstValue value{};
      if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value.shorts[0]);
      break;
    }
    case 2: {
      FirstValue first{};
      std::uint16_t second = 0;
      if (TIFFGetField(in, tag, &first, &second)) TIFFSetField(out, tag, first.shorts[0], second);
      break;
    }
    case 4: {
      // TransferFunction and ColorMap: one array per channel as libtiff hands them out. A page
      // with one transfer curve gets it for every channel the destination may ask for, so that
      // libtiff never reads a missing array.
      std::uint16_t* arrays[4] = {nullptr, nullptr, nullptr, nullptr};
      if (TIFFGetField(in, tag, &arrays[0], &arrays[1], &arrays[2], &arrays[3]) &&
          arrays[0] != nullptr) {
        for (std::uint16_t*& array : arrays) {
          if (array == nullptr) array = arrays[0];
        }
        TIFFSetField(out, tag, arrays[0], arrays[1], arrays[2], arrays[3]);
      }
      break;
    }
    case kVariableCount: {
      std::uint16_t n = 0;
      std::uint16_t* values = nullptr;
      if (TIFFGetField(in, tag, &n, &values)) TIFFSetField(out, tag, n, values);
      break;
    }
    default:
      break;
  }
}

void copy_rational_tag(TIFF* in, TIFF* out, std::uint32_t tag, std::uint16_t count) {
  if (count == 1) {
    // Read as a float (as libtiff keeps most rationals), set as a double (as the setter takes
    // them); a rational that libtiff keeps as a double is read as one.
    FirstValue value{};
    if (!TIFFGetField(in, tag, &value)) return;
    const TIFFField* field = TIFFFieldWithTag(in, tag);
    const double v =
        field != nullptr && TIFFFieldSetGetSize(field) == 8 ? value.twice : value.single;
    TIFFSetField(out, tag, v);
  } else if (count == kVariableCount) {
    float* values = nullptr;
    if (TIFFGetField(in, tag, &values)) TIFFSetField(out, tag, values);
  }
}

void copy_double_tag(TIFF* in, TIFF* out, std::uint32_t tag, std::uint16_t count) {
  if (count == 1) {
    FirstValue value{};
    if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value.twice);
  } else if (count == kVariableCount) {
    double* values = nullptr;
    if (TIFFGetField(in, tag, &values)) TIFFSetField(out, tag, values);
  }
}

// The copy holds the page's raster exactly as stored, so the Orientation that tells how to
// show it is kept as it is; only a value outside 1..8 becomes top-left.
void copy_orientation(TIFF* in, TIFF* out) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(in, TIFFTAG_ORIENTATION, &orientation);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) {
    TIFFWarning(TIFFFileName(in), "using top-left orientation");
    orientation = ORIENTATION_TOPLEFT;
  }
  TIFFSetField(out, TIFFTAG_ORIENTATION, orientation);
}

void set_tiles(TIFF* in, TIFF* out, CopyLayout& layout) {
  if (layout.out_tile_width == kUndecided32) {
    TIFFGetField(in, TIFFTAG_TILEWIDTH, &layout.out_tile_width);
  }
  if (layout.out_tile_length == kUndecided32) {
    TIFFGetField(in, TIFFTAG_TILELENGTH, &layout.out_tile_length);
  }
  TIFFDefaultTileSize(out, &layout.out_tile_width, &layout.out_tile_length);
  TIFFSetField(out, TIFFTAG_TILEWIDTH, layout.out_tile_width);
  TIFFSetField(out, TIFFTAG_TILELENGTH, layout.out_tile_length);
}

void set_strips(TIFF* in, TIFF* out, CopyLayout& layout, std::uint32_t length) {
  std::uint32_t& rows_per_strip = layout.out_rows_per_strip;
  if (rows_per_strip == 0) {
    if (!TIFFGetField(in, TIFFTAG_ROWSPERSTRIP, &rows_per_strip)) {
      rows_per_strip = TIFFDefaultStripSize(out, 0);
    }
    if (rows_per_strip > length && rows_per_strip != kUndecided32) rows_per_strip = length;
  } else if (rows_per_strip == kUndecided32) {
    rows_per_strip = length;
  }
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
}

void set_planar_config(TIFF* in, TIFF* out, CopyLayout& layout) {
  if (layout.out_planar_config == kUndecidedPlanar) {
    if (TIFFGetField(in, TIFFTAG_PLANARCONFIG, &layout.out_planar_config)) {
      TIFFSetField(out, TIFFTAG_PLANARCONFIG, layout.out_planar_config);
    }
  } else {
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, layout.out_planar_config);
  }
}

void copy_icc_profile(TIFF* in, TIFF* out) {
  std::uint32_t size = 0;
  void* profile = nullptr;
  if (TIFFGetField(in, TIFFTAG_ICCPROFILE, &size, &profile)) {
    TIFFSetField(out, TIFFTAG_ICCPROFILE, size, profile);
  }
}

// InkNames holds NumberOfInks NUL-terminated names; the copy takes as many names as there are
// inks. libtiff keeps NumberOfInks equal to the number of names that InkNames holds (it
// adjusts it when a file says otherwise), so the walk stays inside the text.
void copy_ink_names(TIFF* in, TIFF* out) {
  std::uint16_t inks = 0;
  if (!TIFFGetField(in, TIFFTAG_NUMBEROFINKS, &inks)) return;
  TIFFSetField(out, TIFFTAG_NUMBEROFINKS, inks);
  const char* names = nullptr;
  if (!TIFFGetField(in, TIFFTAG_INKNAMES, &names) || names == nullptr) return;
  std::size_t length = std::strlen(names) + 1;
  for (std::uint16_t ink = 1; ink < inks; ++ink) length += std::strlen(names + length) + 1;
  TIFFSetField(out, TIFFTAG_INKNAMES, static_cast<std::uint16_t>(length), names);
}

// A page that carries a PageNumber gets the copier's next number, and a total of 0 (unknown).
void number_page(TIFF* in, TIFF* out, std::uint32_t& next_number) {
  std::uint16_t number = 0;
  std::uint16_t total = 0;
  if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &number, &total)) {
    TIFFSetField(out, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(next_number),
                 static_cast<std::uint16_t>(0));
    ++next_number;
  }
}

}  // namespace

void copy_tag_value(TIFF* in, TIFF* out, std::uint32_t tag, std::uint16_t count,
                    TIFFDataType type) {
  switch (type) {
    case TIFF_SHORT:
      copy_short_tag(in, out, tag, count);
      break;
    case TIFF_LONG: {
      FirstValue value{};
      std::uint32_t v = 0;
      if (TIFFGetField(in, tag, &value)) {
        std::memcpy(&v, &value, sizeof v);
        TIFFSetField(out, tag, v);
      }
      break;
    }
    case TIFF_RATIONAL:
      copy_rational_tag(in, out, tag, count);
      break;
    case TIFF_ASCII: {
      char* text = nullptr;
      if (TIFFGetField(in, tag, &text) && text != nullptr) TIFFSetField(out, tag, text);
      break;
    }
    case TIFF_DOUBLE:
      copy_double_tag(in, out, tag, count);
      break;
    default:
      TIFFError(TIFFFileName(in), "Data type %d is not supported, tag %d skipped.",
                static_cast<int>(type), static_cast<int>(tag));
      break;
  }
}

PageCopier::PageCopier(CopierMessages messages) : messages_(std::move(messages)) {
  if (!messages_) messages_ = [](const std::string& line) { std::fputs(line.c_str(), stderr); };
}

bool PageCopier::copy_page(TIFF* in, TIFF* out) {
  // Missing tags read as libtiff's defaults for them.
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  std::uint16_t bits = 1;
  std::uint16_t spp = 1;
  if (TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width)) TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  if (TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length)) {
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, length);
  }
  if (TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits)) {
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  }
  if (TIFFGetField(in, TIFFTAG_SAMPLESPERPIXEL, &spp)) {
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, spp);
  }

  TIFFSetField(out, TIFFTAG_COMPRESSION, layout_.out_compression);
  copy_tag_value(in, out, TIFFTAG_PHOTOMETRIC, 1, TIFF_SHORT);
  copy_tag_value(in, out, TIFFTAG_FILLORDER, 1, TIFF_SHORT);
  copy_orientation(in, out);

  if (layout_.out_tiled == -1) layout_.out_tiled = TIFFIsTiled(in) ? 1 : 0;
  if (layout_.out_tiled == 1) {
    set_tiles(in, out, layout_);
  } else {
    set_strips(in, out, layout_, length);
  }
  set_planar_config(in, out, layout_);

  if (spp <= 4) copy_tag_value(in, out, TIFFTAG_TRANSFERFUNCTION, 4, TIFF_SHORT);
  copy_tag_value(in, out, TIFFTAG_COLORMAP, 4, TIFF_SHORT);
  copy_icc_profile(in, out);
  copy_ink_names(in, out);
  number_page(in, out, next_page_number_);
  for (const CopiedTag& t : copied_tags) copy_tag_value(in, out, t.tag, t.count, t.type);

  if (exceeds_page_limit(in, width, length, bits, spp)) return false;
  const CopyRoutine routine = pick_copy_routine(in, layout_, bits, spp, messages_);
  if (!routine) return false;
  // Subsampled YCbCr cannot be read by rows; unless its strips pass whole, it goes as RGB.
  if (routine.copy != copy_whole_strips && is_subsampled_ycbcr(in)) {
    return copy_page_as_rgb(in, out, layout_, length, width) != 0;
  }
  return run_copy_routine(routine, in, out, layout_, length, width, spp) != 0;
}

}  // namespace tessconv
