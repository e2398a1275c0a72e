/*
 * Tests the TIFF page importer end to end: each test writes TIFF files through the test fixtures
 * or libtiff directly, loads pages with load_tiff_page or a TiffPageSource, and checks the
 * PdfImage that comes out. A parameter table covers codecs, bit depths, photometrics, layouts,
 * alpha, palettes and ICC profiles. It compares the PDF's decoded samples with samples computed
 * from what was written, or, for lossy codecs, a rendering with libtiff's RGBA reading. Further
 * tests cover page choice, orientation, natural size, refusals and the size limit, a shared corpus
 * of real files, and a TiffPageSource kept open across loads in any page order and after its file
 * is replaced.
 */
#include "import/page_import.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/pdf_image_check.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using test::tiff_page;
using test::TiffPageSpec;
using test::with;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Expected PDF samples, computed from the samples the fixture wrote.

// Reads sample i of 8 or 16 bits (native order, as libtiff takes them) from contiguous rows.
std::uint32_t raw_sample(const Bytes& s, std::size_t i, int bits) {
  // Eight-bit samples are one byte each; any other depth is read as a 16-bit sample in native byte
  // order, so only 8 and 16 give meaningful values here.
  if (bits == 8) return s[i];
  std::uint16_t v;
  std::memcpy(&v, &s[2 * i], 2);
  return v;
}

// The pixels' samples `pick` (by index in the pixel), each XORed with `flip` and reduced to its
// top 8 bits: what a PDF image of 8-bit samples should carry.
std::function<Bytes(const TiffPageSpec&)> pick(std::vector<int> samples, std::uint32_t flip = 0,
                                               std::vector<int> flipped = {}) {
  // Samples are walked pixel by pixel in the chunky order the spec holds them, spp per pixel, so
  // the picked channels come out interleaved. Example: spp 4 with samples {0, 1, 2} gives RGB from
  // RGBA and drops the fourth sample.
  return [=](const TiffPageSpec& page_spec) {
    Bytes out;
    const std::size_t pixels = std::size_t{page_spec.width} * page_spec.height;
    for (std::size_t px = 0; px < pixels; ++px) {
      for (int k : samples) {
        std::uint32_t v = raw_sample(page_spec.samples, px * page_spec.spp + k, page_spec.bits);
        // An empty `flipped` flips every picked sample; otherwise only the listed channel indices
        // flip, as for Lab, where only channels 1 and 2 move from signed to offset form.
        const bool flip_this =
            flipped.empty() || std::find(flipped.begin(), flipped.end(), k) != flipped.end();
        // XOR with the sign bit turns a two's-complement sample into offset form: an 8-bit -128
        // (0x80) becomes 0x00, and 127 (0x7F) becomes 0xFF.
        if (flip_this) v ^= flip;
        // Sixteen-bit samples keep only their high byte, matching 8 bits per component in the PDF.
        out.push_back(static_cast<std::uint8_t>(page_spec.bits == 16 ? v >> 8 : v));
      }
    }
    return out;
  };
}

// Expected samples for cases whose PDF samples must equal the written bytes exactly, packed 1-, 2-
// and 4-bit rows with their padding included.
Bytes same_samples(const TiffPageSpec& page_spec) { return page_spec.samples; }

// Packed n-bit samples (n < 16, most significant bit first) cut to their top 8 bits.
std::function<Bytes(const TiffPageSpec&)> top_byte_of_packed(int bits) {
  // Rows are read at their padded byte length, so each row starts on a byte boundary as TIFF
  // stores it; within a row, samples are unpacked bit by bit.
  return [bits](const TiffPageSpec& page_spec) {
    Bytes out;
    const std::size_t rb = test::row_bytes(page_spec);
    for (std::uint32_t y = 0; y < page_spec.height; ++y) {
      for (std::uint32_t x = 0; x < page_spec.width * page_spec.spp; ++x) {
        std::uint32_t v = 0;
        for (int b = 0; b < bits; ++b) {
          const std::size_t bit = std::size_t{x} * bits + b;
          // Bit index 0 is the most significant bit of a byte, hence the shift by 7 - bit % 8.
          v = (v << 1) | ((page_spec.samples[y * rb + bit / 8] >> (7 - bit % 8)) & 1);
        }
        // Depths above 8 keep their top 8 bits (a 12-bit 0xABC becomes 0xAB). Depths up to 8 keep
        // the raw value, so a 3-bit 5 stays 5, which the case's /Decode then scales.
        out.push_back(static_cast<std::uint8_t>(bits > 8 ? v >> (bits - 8) : v));
      }
    }
    return out;
  };
}

// ---------------------------------------------------------------------------------------------
// Fixtures.

std::vector<std::uint16_t> ramp_colormap(int bits, int scale) {
  // A TIFF colour map holds all red entries, then all green, then all blue, with 2^bits entries
  // each.
  const std::size_t n = std::size_t{1} << bits;
  std::vector<std::uint16_t> map(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // Red rises from 0 to 255, green falls, and blue takes (i * 7) mod n, scaled. A `scale` of 257
    // stretches 255 to 65535, giving a map of 16-bit values. Example: bits 4 and i 15 give red 255
    // * 257 = 65535 and green 0.
    map[i] = static_cast<std::uint16_t>((i * 255 / (n - 1)) * scale);
    map[n + i] = static_cast<std::uint16_t>(((n - 1 - i) * 255 / (n - 1)) * scale);
    map[2 * n + i] = static_cast<std::uint16_t>(((i * 7) % n) * 255 / (n - 1) * scale);
  }
  return map;
}

// A minimal ICC profile header for a colour space ("RGB ", "GRAY", "CMYK").
std::vector<std::uint8_t> icc_header(const char* space) {
  // 160 zero bytes with only a few header fields set: the profile size as the low byte of the
  // big-endian length at offset 0, the data colour space at 16, the connection space at 20 and the
  // signature at 36.
  std::vector<std::uint8_t> icc(160, 0);
  icc[3] = 160;
  std::memcpy(&icc[16], space, 4);
  std::memcpy(&icc[20], "XYZ ", 4);
  std::memcpy(&icc[36], "acsp", 4);
  return icc;
}

// One row of the import table: a page spec to write, and what the imported PdfImage must show.
struct ImportCase {
  const char* name;
  TiffPageSpec page_spec;
  ColorFamily family;
  // Expected bits per component of the PDF image, which can differ from the TIFF's bits per
  // sample.
  int bpc;
  // Expected /Decode array; empty means the colour space's default.
  std::vector<double> decode;
  // Expected colour samples; empty: compare with libtiff's RGBA reading instead (lossy codecs).
  std::function<Bytes(const TiffPageSpec&)> expected;
  // Expected soft-mask samples; when empty, the image must have no soft mask at all.
  std::function<Bytes(const TiffPageSpec&)> expected_alpha = {};
  // Expected /Matte of the soft mask, given for associated (pre-multiplied) alpha.
  std::vector<double> matte = {};
  // Expected palette bytes of an indexed space, three per entry, in red, green, blue order.
  Bytes palette = {};
  // Whether the image must carry an ICC profile; only its presence is checked.
  bool icc = false;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportTableTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTableTest, SamplesSurviveTheImport) {
  const ImportCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("page.tif");
  TiffPageSpec page_spec = c.page_spec;
  // A case that gives no samples gets the fixture's pattern, seeded with 3, so every run writes
  // the same page.
  if (page_spec.samples.empty()) page_spec.samples = test::pattern_samples(page_spec, 3);
  ASSERT_TRUE(test::write_tiff(path, {page_spec}));

  PdfImage image;
  std::string error;
  // Default options allow both soft masks and LZW.
  ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
  EXPECT_EQ(image.width, page_spec.width);
  EXPECT_EQ(image.height, page_spec.height);
  EXPECT_EQ(image.color.family, c.family);
  EXPECT_EQ(image.bits_per_component, c.bpc);
  // A bilevel image may come out as the complement of the expected samples with the reversed
  // /Decode (the fax form of white-is-zero pages): both show the same.
  const auto gray_decode = [](const std::vector<double>& d) {
    // An empty /Decode stands for {0, 1} here, so a default range and an explicit one compare
    // equal.
    return d.empty() ? std::vector<double>{0, 1} : d;
  };
  const std::vector<double> want_decode = gray_decode(c.decode);
  // Only 1-bit gray may come out complemented, and only when its /Decode is exactly the reverse of
  // the expected one, e.g. an expected {} with an actual {1, 0}.
  const bool complement = c.bpc == 1 && c.family == ColorFamily::device_gray &&
                          gray_decode(image.decode) ==
                              std::vector<double>{want_decode[1], want_decode[0]};
  if (!complement) {
    // Otherwise the /Decode must match as given, empty included.
    EXPECT_EQ(image.decode, c.decode);
  }
  EXPECT_EQ(image.color.palette, c.palette);
  EXPECT_EQ(!image.color.icc_profile.empty(), c.icc);

  if (c.expected) {
    Bytes samples;
    // Decodes the image's filtered stream back to its raw packed samples.
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    Bytes want = c.expected(page_spec);
    if (complement) {
      // Inverting every expected byte also flips the padding bits at row ends, which are not image
      // data.
      for (auto& b : want) b = static_cast<std::uint8_t>(~b);
      // Padding bits at the end of rows are not image data.
      const std::size_t rb = test::row_bytes(page_spec);
      // Bits used in the last byte of each row. Example: width 70 at 1 bit gives 70 % 8 = 6, a
      // mask of 0xFC, and a 9-byte row whose last byte holds 6 pixels.
      const int used = static_cast<int>((std::size_t{page_spec.width} * page_spec.bits) % 8);
      if (used != 0) {
        const auto mask = static_cast<std::uint8_t>(0xFF << (8 - used));
        for (std::size_t r = 0; r < page_spec.height; ++r) {
          // The last byte of row r sits at (r + 1) * rb - 1; its padding bits are cleared on both
          // sides, so they never decide the comparison.
          want[(r + 1) * rb - 1] &= mask;
          samples[(r + 1) * rb - 1] &= mask;
        }
      }
    }
    ASSERT_EQ(samples.size(), want.size());
    EXPECT_TRUE(samples == want) << "decoded PDF samples differ from the TIFF's";
  } else {
    // Without exact expected samples (lossy or colour-converted pages), the PDF image is rendered
    // and compared with libtiff's RGBA reading of directory 0.
    test::Rgb8 got;
    test::Rgb8 want;
    ASSERT_TRUE(test::render_pdf_image(image, &got, &error)) << error;
    ASSERT_TRUE(test::tiff_rgba_as_stored(path, 0, &want, &error)) << error;
    EXPECT_TRUE(got.rgb == want.rgb) << "rendered image differs from libtiff's RGBA reading";
  }

  // A soft mask must exist exactly when the case expects alpha samples.
  ASSERT_EQ(image.smask != nullptr, static_cast<bool>(c.expected_alpha));
  if (image.smask) {
    EXPECT_EQ(image.smask->color.family, ColorFamily::device_gray);
    EXPECT_EQ(image.smask->width, page_spec.width);
    EXPECT_EQ(image.smask->height, page_spec.height);
    // The matte must equal the case's: empty for unassociated alpha, one value per colour
    // component for associated alpha.
    EXPECT_EQ(image.smask->matte, c.matte);
    Bytes alpha;
    ASSERT_TRUE(test::decode_image_samples(*image.smask, &alpha, &error)) << error;
    EXPECT_TRUE(alpha == c.expected_alpha(page_spec)) << "alpha differs";
  }
}

// The reversed /Decode expected for white-is-zero and single-ink pages.
const std::vector<double> kInvert{1, 0};

// Cases are named by their `name` field, so a failure reports, for example, bilevel_g3_1d.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImportTableTest,
    ::testing::Values(
        // Bilevel, every codec, both photometrics, both fill orders.
        ImportCase{"bilevel_none_minisblack", tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                   ColorFamily::device_gray, 1, {}, same_samples},
        ImportCase{"bilevel_g4_miniswhite_fillorder2",
                   with(tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),
                        [](TiffPageSpec& s) { s.fill_order = FILLORDER_LSB2MSB; }),
                   ColorFamily::device_gray, 1, kInvert, same_samples},
        ImportCase{"bilevel_g3_1d", tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),
                   ColorFamily::device_gray, 1, kInvert, same_samples},
        ImportCase{"bilevel_g3_2d_fill_bits_strips",
                   with(tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),
                        [](TiffPageSpec& s) {
                          // Seven rows per strip over 20 rows gives three strips, the last of them
                          // six rows.
                          s.rows_per_strip = 7;
                          s.extra_tags = [](TIFF* tf) {
                            // Two-dimensional coding with fill bits covers Group 3 variants beside
                            // the plain one-dimensional case.
                            TIFFSetField(tf, TIFFTAG_GROUP3OPTIONS,
                                         GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS);
                          };
                        }),
                   ColorFamily::device_gray, 1, kInvert, same_samples},
        ImportCase{"bilevel_ccitt_rle_minisblack", tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTRLE),
                   ColorFamily::device_gray, 1, {}, same_samples},
        ImportCase{"bilevel_packbits", tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS),
                   ColorFamily::device_gray, 1, kInvert, same_samples},
        ImportCase{"bilevel_lzw_fillorder2",
                   with(tiff_page(70, 20, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW),
                        [](TiffPageSpec& s) { s.fill_order = FILLORDER_LSB2MSB; }),
                   ColorFamily::device_gray, 1, {}, same_samples},
        // Gray.
        ImportCase{"gray2_miniswhite", tiff_page(33, 9, 2, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE),
                   ColorFamily::device_gray, 2, kInvert, same_samples},
        ImportCase{"gray4_deflate", tiff_page(33, 9, 4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE),
                   ColorFamily::device_gray, 4, {}, same_samples},
        ImportCase{"gray8_lzw_predictor_small_strips",
                   with(tiff_page(40, 31, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW),
                        [](TiffPageSpec& s) { s.predictor = 2; s.rows_per_strip = 3; }),
                   ColorFamily::device_gray, 8, {}, same_samples},
        ImportCase{"gray8_tiles_deflate",
                   with(tiff_page(40, 37, 8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_ADOBE_DEFLATE),
                        [](TiffPageSpec& s) { s.tile_width = 16; s.tile_length = 16; }),
                   ColorFamily::device_gray, 8, kInvert, same_samples},
        ImportCase{"gray3_odd_depth", tiff_page(21, 5, 3, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                   ColorFamily::device_gray, 8, {0, 255.0 / 7}, top_byte_of_packed(3)},
        ImportCase{"gray12", tiff_page(21, 5, 12, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                   ColorFamily::device_gray, 8, {}, top_byte_of_packed(12)},
        ImportCase{"gray16_reduced_to_high_byte", tiff_page(30, 6, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW),
                   ColorFamily::device_gray, 8, {}, pick({0})},
        ImportCase{"gray8_signed",
                   with(tiff_page(30, 6, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                        [](TiffPageSpec& s) {
                          // SAMPLEFORMAT_INT marks the samples as two's complement; the expected
                          // values therefore have their sign bit flipped.
                          s.extra_tags = [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT); };
                        }),
                   ColorFamily::device_gray, 8, {}, pick({0}, 0x80)},
        ImportCase{"gray16_signed",
                   with(tiff_page(30, 6, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                        [](TiffPageSpec& s) {
                          s.extra_tags = [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT); };
                        }),
                   ColorFamily::device_gray, 8, {}, pick({0}, 0x8000)},
        ImportCase{"gray8_jpeg", tiff_page(40, 24, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG),
                   ColorFamily::device_gray, 8, {}, {}},
        // RGB in every layout.
        ImportCase{"rgb8_strips", tiff_page(25, 11, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE),
                   ColorFamily::device_rgb, 8, {}, same_samples},
        ImportCase{"rgb8_separate_planes_lzw",
                   with(tiff_page(25, 11, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW),
                        [](TiffPageSpec& s) { s.planar = PLANARCONFIG_SEPARATE; s.rows_per_strip = 4; }),
                   ColorFamily::device_rgb, 8, {}, same_samples},
        ImportCase{"rgb8_tiles_separate_planes",
                   with(tiff_page(40, 20, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS),
                        [](TiffPageSpec& s) {
                          // Separate planes in 16 x 16 tiles: a 40 x 20 page needs three tiles
                          // across and two down in each plane.
                          s.planar = PLANARCONFIG_SEPARATE;
                          s.tile_width = 16;
                          s.tile_length = 16;
                        }),
                   ColorFamily::device_rgb, 8, {}, same_samples},
        ImportCase{"rgb8_deflate_predictor_strips",
                   with(tiff_page(25, 40, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE),
                        [](TiffPageSpec& s) { s.predictor = 2; s.rows_per_strip = 16; }),
                   ColorFamily::device_rgb, 8, {}, same_samples},
        ImportCase{"rgb16_separate_planes",
                   with(tiff_page(25, 11, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE),
                        [](TiffPageSpec& s) { s.planar = PLANARCONFIG_SEPARATE; }),
                   ColorFamily::device_rgb, 8, {}, pick({0, 1, 2})},
        ImportCase{"rgb8_jpeg_ycbcr",
                   with(tiff_page(48, 32, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG),
                        [](TiffPageSpec& s) {
                          // Sixteen rows per strip is a multiple of 16, the height of a JPEG block
                          // at 2 x 2 subsampling.
                          s.rows_per_strip = 16;
                          s.extra_tags = [](TIFF* tf) {
                            TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
                            // JPEGCOLORMODE_RGB has libtiff take RGB samples from the fixture and
                            // do the YCbCr conversion itself.
                            TIFFSetField(tf, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                          };
                        }),
                   ColorFamily::device_rgb, 8, {}, {}},
        ImportCase{"rgb8_jpeg_rgb", tiff_page(48, 32, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG),
                   ColorFamily::device_rgb, 8, {}, {}},
        ImportCase{"ycbcr_uncompressed",
                   with(tiff_page(24, 10, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_NONE),
                        [](TiffPageSpec& s) {
                          // With 1 x 1 subsampling, each pixel keeps its own Cb and Cr, so the
                          // uncompressed page holds three samples per pixel.
                          s.extra_tags = [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); };
                        }),
                   ColorFamily::device_rgb, 8, {}, {}},
        // Alpha.
        ImportCase{"rgba8_unassociated",
                   with(tiff_page(25, 11, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE),
                        [](TiffPageSpec& s) { s.extra_samples = {EXTRASAMPLE_UNASSALPHA}; }),
                   ColorFamily::device_rgb, 8, {}, pick({0, 1, 2}), pick({3})},
        ImportCase{"rgba8_associated",
                   with(tiff_page(25, 11, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_LZW),
                        [](TiffPageSpec& s) { s.extra_samples = {EXTRASAMPLE_ASSOCALPHA}; }),
                   ColorFamily::device_rgb, 8, {}, pick({0, 1, 2}), pick({3}), {0, 0, 0}},
        ImportCase{"gray_alpha16_separate_miniswhite_associated",
                   with(tiff_page(25, 11, 16, 2, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE),
                        [](TiffPageSpec& s) {
                          // A 16-bit gray sample and a pre-multiplied alpha sample, each in its
                          // own plane, on a white-is-zero page.
                          s.planar = PLANARCONFIG_SEPARATE;
                          s.extra_samples = {EXTRASAMPLE_ASSOCALPHA};
                        }),
                   ColorFamily::device_gray, 8, kInvert, pick({0}), pick({1}), {1}},
        ImportCase{"rgb_with_unspecified_extra_sample",
                   with(tiff_page(25, 11, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE),
                        [](TiffPageSpec& s) { s.extra_samples = {EXTRASAMPLE_UNSPECIFIED}; }),
                   ColorFamily::device_rgb, 8, {}, pick({0, 1, 2})},
        // Palette.
        ImportCase{"palette4_16bit_map",
                   with(tiff_page(33, 9, 4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS),
                        [](TiffPageSpec& s) { s.colormap = ramp_colormap(4, 257); }),
                   ColorFamily::device_rgb, 4, {}, same_samples, {}, {}, [] {
                     // The expected palette is the 8-bit ramp (scale 1), interleaved entry by
                     // entry, because the file's 16-bit map is that ramp scaled by 257.
                     Bytes p;
                     const auto m = ramp_colormap(4, 1);
                     for (int i = 0; i < 16; ++i)
                       for (int k = 0; k < 3; ++k) p.push_back(static_cast<std::uint8_t>(m[k * 16 + i]));
                     return p;
                   }()},
        ImportCase{"palette8_8bit_map",
                   with(tiff_page(20, 9, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_NONE),
                        [](TiffPageSpec& s) { s.colormap = ramp_colormap(8, 1); }),
                   ColorFamily::device_rgb, 8, {}, same_samples, {}, {}, [] {
                     // An 8-bit map (scale 1) is expected as written, interleaved as red, green
                     // and blue for each entry.
                     Bytes p;
                     const auto m = ramp_colormap(8, 1);
                     for (int i = 0; i < 256; ++i)
                       for (int k = 0; k < 3; ++k) p.push_back(static_cast<std::uint8_t>(m[k * 256 + i]));
                     return p;
                   }()},
        // CMYK, inks, Lab.
        ImportCase{"cmyk8", tiff_page(25, 11, 8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW),
                   ColorFamily::device_cmyk, 8, {}, same_samples},
        ImportCase{"one_ink", tiff_page(25, 11, 8, 1, PHOTOMETRIC_SEPARATED, COMPRESSION_NONE),
                   ColorFamily::device_gray, 8, kInvert, same_samples},
        ImportCase{"cielab8",
                   tiff_page(25, 11, 8, 3, PHOTOMETRIC_CIELAB, COMPRESSION_NONE),
                   ColorFamily::lab, 8, {}, pick({0, 1, 2}, 0x80, {1, 2})},
        ImportCase{"icclab8", tiff_page(25, 11, 8, 3, PHOTOMETRIC_ICCLAB, COMPRESSION_NONE),
                   ColorFamily::lab, 8, {}, same_samples},
        ImportCase{"rgb_all_gray_carried_as_gray",
                   with(tiff_page(25, 11, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE),
                        [](TiffPageSpec& s) {
                          // Equal red, green and blue in every pixel, so the page is expected as
                          // one gray channel; i * 7 wraps at 256 through the cast.
                          for (std::size_t i = 0; i < 25 * 11; ++i) {
                            const auto v = static_cast<std::uint8_t>(i * 7);
                            s.samples.insert(s.samples.end(), {v, v, v});
                          }
                        }),
                   ColorFamily::device_gray, 8, {}, pick({0})},
        // ICC profiles: kept when they describe the image's colour space, dropped otherwise.
        ImportCase{"rgb_with_rgb_profile",
                   with(tiff_page(8, 8, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE),
                        [](TiffPageSpec& s) { s.icc_profile = icc_header("RGB "); }),
                   ColorFamily::device_rgb, 8, {}, same_samples, {}, {}, {}, true},
        ImportCase{"gray_with_rgb_profile",
                   with(tiff_page(8, 8, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                        [](TiffPageSpec& s) { s.icc_profile = icc_header("RGB "); }),
                   ColorFamily::device_gray, 8, {}, same_samples, {}, {}, {}, false}),
    [](const ::testing::TestParamInfo<ImportCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(TiffImport, AlphaIsDroppedWithoutSoftMasks) {
  test::TempDir dir;
  const std::string path = dir.file("rgba.tif");
  TiffPageSpec page_spec = tiff_page(10, 10, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE);
  page_spec.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  ASSERT_TRUE(test::write_tiff(path, {page_spec}));
  PdfImage image;
  std::string error;
  ImportOptions options;
  // Without soft masks, the alpha channel is dropped while the colour stays RGB.
  options.allow_smask = false;
  ASSERT_TRUE(load_tiff_page(path, 1, options, &image, &error)) << error;
  EXPECT_EQ(image.smask, nullptr);
  EXPECT_EQ(image.color.family, ColorFamily::device_rgb);
}

// Without LZW (PDF/A), an LZW page whose own strips would pass through is coded afresh, with
// the same samples.
TEST(TiffImport, LzwPagesAreCodedAfreshWhereLzwIsNotAllowed) {
  test::TempDir dir;
  const std::string path = dir.file("lzw.tif");
  // One grey all over: LZW's strings grow a byte with every code, and code this page in fewer
  // bytes than deflate's matches of at most 258 bytes can.
  TiffPageSpec page_spec = tiff_page(4000, 4000, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 4000);
  // All 16 000 000 samples are set to 77.
  page_spec.samples.assign(std::size_t{4000} * 4000, 77);
  ASSERT_TRUE(test::write_tiff(path, {page_spec}));
  // The same file is loaded twice. With LZW allowed, the file's own LZW data is kept; without it,
  // the page is coded afresh with Flate. The decoded samples must agree both times.
  for (const bool allow_lzw : {true, false}) {
    SCOPED_TRACE(allow_lzw ? "LZW allowed" : "no LZW");
    PdfImage image;
    std::string error;
    ImportOptions options;
    options.allow_lzw = allow_lzw;
    ASSERT_TRUE(load_tiff_page(path, 1, options, &image, &error)) << error;
    EXPECT_EQ(image.data.filter, allow_lzw ? "LZWDecode" : "FlateDecode");
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == page_spec.samples);
  }
}

TEST(TiffImport, LoadsTheRequestedPage) {
  test::TempDir dir;
  const std::string path = dir.file("three.tif");
  // Three pages with different sizes and codecs: uncompressed gray, LZW RGB and Group 4 bilevel.
  std::vector<TiffPageSpec> pages = {tiff_page(10, 4, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                                     tiff_page(12, 5, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW),
                                     tiff_page(14, 6, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4)};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Different seeds give each page its own samples, so loading the wrong page cannot pass.
    pages[i].samples = test::pattern_samples(pages[i], static_cast<unsigned>(10 + i));
  }
  ASSERT_TRUE(test::write_tiff(path, pages));
  for (int n = 1; n <= 3; ++n) {
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(path, n, ImportOptions{}, &image, &error)) << error;
    EXPECT_EQ(image.width, pages[n - 1].width);
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == pages[n - 1].samples) << "page " << n;
  }
}

TEST(TiffImport, PagesLibtiffConvertsKeepTheStoredRowOrderInEveryOrientation) {
  // YCbCr pages go through libtiff's RGBA conversion, which flips rasters for some
  // orientations unless told otherwise: the samples must not depend on the Orientation tag.
  test::TempDir dir;
  std::vector<TiffPageSpec> pages;
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    TiffPageSpec page_spec = tiff_page(24, 10, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_NONE);
    page_spec.orientation = orientation;
    page_spec.samples = test::pattern_samples(page_spec, 5);
    page_spec.extra_tags = [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); };
    pages.push_back(page_spec);
  }
  const std::string path = dir.file("ycbcr.tif");
  ASSERT_TRUE(test::write_tiff(path, pages));
  Bytes upright;
  for (int n = 1; n <= 8; ++n) {
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(path, n, ImportOptions{}, &image, &error)) << error;
    // The Orientation tag is passed on as it stands, and here it equals the page number.
    EXPECT_EQ(image.orientation, n);
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    // Page 1, with orientation 1, is the reference for the other seven.
    if (n == 1) {
      upright = samples;
    } else {
      EXPECT_TRUE(samples == upright) << "orientation " << n << " changed the samples";
    }
  }
}

struct GeometryCase {
  const char* name;
  float xres;
  float yres;
  std::uint16_t unit;
  std::uint16_t orientation;
  double width;  // points, for 600 x 300 pixels
  double height;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class ImportGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ImportGeometryTest, NaturalSizeAndOrientationComeFromTheTags) {
  const GeometryCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("g.tif");
  TiffPageSpec page_spec = tiff_page(600, 300, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
  page_spec.x_resolution = c.xres;
  page_spec.y_resolution = c.yres;
  page_spec.resolution_unit = c.unit;
  page_spec.orientation = c.orientation;
  ASSERT_TRUE(test::write_tiff(path, {page_spec}));
  PdfImage image;
  std::string error;
  ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
  EXPECT_NEAR(image.natural_width, c.width, 1e-3);
  EXPECT_NEAR(image.natural_height, c.height, 1e-3);
  // An orientation of 0 in the spec expects the default, 1.
  EXPECT_EQ(image.orientation, c.orientation == 0 ? 1 : c.orientation);
  EXPECT_EQ(image.width, 600u);  // never rotated
}

// Each case is a 600 x 300 pixel page, at 72 points per inch of resolution: 300 dpi gives 2 x 1
// inches, or 144 x 72 points. Resolutions of 0, 0.5 and 20000 dpi give one point per pixel, and a
// unitless 150 is taken per inch (600 * 72 / 150 = 288).
INSTANTIATE_TEST_SUITE_P(
    Tags, ImportGeometryTest,
    ::testing::Values(GeometryCase{"dpi300", 300, 300, RESUNIT_INCH, 0, 144, 72},
                      GeometryCase{"fax_204x98", 204, 98, RESUNIT_INCH, 1, 600 * 72 / 204.0, 300 * 72 / 98.0},
                      GeometryCase{"per_cm", 118.11f, 118.11f, RESUNIT_CENTIMETER, 2, 600 * 72 / (118.11 * 2.54), 300 * 72 / (118.11 * 2.54)},
                      GeometryCase{"none", 0, 0, RESUNIT_INCH, 3, 600, 300},
                      GeometryCase{"half_dpi", 0.5f, 0.5f, RESUNIT_INCH, 4, 600, 300},
                      GeometryCase{"dpi20000", 20000, 20000, RESUNIT_INCH, 5, 600, 300},
                      GeometryCase{"unitless_150", 150, 150, RESUNIT_NONE, 6, 288, 144},
                      GeometryCase{"orientation7", 72, 72, RESUNIT_INCH, 7, 600, 300},
                      GeometryCase{"orientation8", 144, 144, RESUNIT_INCH, 8, 300, 150}),
    [](const ::testing::TestParamInfo<GeometryCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Pages that cannot be loaded.

TEST(TiffImport, RefusesWhatCannotBeLoaded) {
  test::TempDir dir;
  const std::string good = dir.file("good.tif");
  ASSERT_TRUE(test::write_tiff(good, {tiff_page(8, 8, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE)}));
  const std::string text = dir.file("text.tif");
  // Text under a .tif name, which libtiff cannot open as a TIFF.
  test::write_file(text, "this is not a TIFF file at all\n");
  // A page whose compressed strip is not Deflate data.
  const std::string broken = dir.file("broken.tif");
  {
    // Written with libtiff directly, so the raw strip can hold bytes that are not valid Deflate
    // data.
    TIFF* tif = TIFFOpen(broken.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 64u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64u);
    std::uint8_t junk[64];
    // A fixed byte pattern, written as the page's only compressed strip.
    for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<std::uint8_t>(i * 37 + 5);
    ASSERT_GE(TIFFWriteRawStrip(tif, 0, junk, sizeof junk), 0);
    TIFFClose(tif);
  }
  // Float samples.
  const std::string fp = dir.file("float.tif");
  ASSERT_TRUE(test::write_tiff(
      fp, {with(tiff_page(4, 4, 32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE), [](TiffPageSpec& s) {
        // 32-bit IEEE floating-point samples.
        s.extra_tags = [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP); };
      })}));

  struct Refusal {
    std::string path;
    int page;
  };
  // A missing file, a file that is not a TIFF, pages 0, 2 and -1 of a one-page file, a strip that
  // cannot be decompressed, and float samples: each must fail with a message.
  for (const Refusal& r : {Refusal{dir.file("missing.tif"), 1}, Refusal{text, 1}, Refusal{good, 0},
                           Refusal{good, 2}, Refusal{good, -1}, Refusal{broken, 1}, Refusal{fp, 1}}) {
    PdfImage image;
    std::string error;
    EXPECT_FALSE(load_tiff_page(r.path, r.page, ImportOptions{}, &image, &error))
        << r.path << " page " << r.page;
    EXPECT_FALSE(error.empty()) << r.path << " page " << r.page;
  }
}

TEST(TiffImport, RefusesPagesAboveTheSizeLimit) {
  // 60000 x 60000 RGB (10.8 GB of samples), with one tiny strip: refused before decoding.
  test::TempDir dir;
  const std::string path = dir.file("huge.tif");
  // The '8' in the mode makes libtiff write BigTIFF.
  TIFF* tif = TIFFOpen(path.c_str(), "w8");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 60000u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 60000u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // One strip of 60000 rows, so the whole page sits behind one 16-byte strip.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 60000u);
  // The strip begins with a zlib header, and the rest of it is zero.
  std::uint8_t junk[16] = {0x78, 0x9c};
  ASSERT_GE(TIFFWriteRawStrip(tif, 0, junk, sizeof junk), 0);
  TIFFClose(tif);
  PdfImage image;
  std::string error;
  // Each row is 180 000 bytes, 10.8 GB in all. The importer's size limit refuses the page before
  // any samples are decoded, and the message must say "too large".
  EXPECT_FALSE(load_tiff_page(path, 1, ImportOptions{}, &image, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// The shared corpus: every page of every file loads or is refused, and what loads shows what
// libtiff shows.

std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  // Three corpus folders; only regular files whose names contain ".tif" are taken, which includes
  // ".tiff".
  for (const char* sub : {"real", "real/tiff_gray_2_4_bpp", "ojpeg"}) {
    const std::string folder = test::corpus_dir() + "/" + sub;
    for (const std::string& name : test::list_dir(folder)) {
      const std::string path = folder + "/" + name;
      if (std::filesystem::is_regular_file(path) && name.find(".tif") != std::string::npos) {
        files.push_back(path);
      }
    }
  }
  return files;
}

bool is_signed_or_lab(const std::string& path, int index) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return false;
  // The sample format defaults to 1 (unsigned integers) when the directory cannot be reached.
  std::uint16_t format = 1;
  std::uint16_t photometric = 0;
  // `index` is a raw directory index: the caller passes the page number less one.
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(index))) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  }
  TIFFClose(tif);
  // Signed samples and Lab pages are left out of the comparison with libtiff's RGBA reading.
  return format == SAMPLEFORMAT_INT || photometric == PHOTOMETRIC_CIELAB ||
         photometric == PHOTOMETRIC_ICCLAB;
}

// Returns 1 when directory `index` has 16 bits per sample, and 0 otherwise or when the file cannot
// be opened.
int sixteen_bit(const std::string& path, int index) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return 0;
  std::uint16_t bits = 0;
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(index))) TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFClose(tif);
  return bits == 16;
}

TEST(TiffImportCorpus, EveryPageLoadsOrIsRefusedAndLoadedPagesMatchLibtiff) {
  TESSCONV_REQUIRE_CORPUS();
  // Silences libtiff's messages, which the corpus's broken files would otherwise pour out.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  int loaded = 0;
  int compared = 0;
  std::vector<std::string> loaded_names;
  for (const std::string& path : corpus_files()) {
    const std::string name = std::filesystem::path(path).filename().string();
    const int pages = test::tiff_page_count(path);
    // At least page 1 is tried, even when the page count comes to 0.
    for (int n = 1; n <= std::max(pages, 1); ++n) {
      PdfImage image;
      std::string error;
      if (!load_tiff_page(path, n, ImportOptions{}, &image, &error)) {
        // A refusal is allowed, but never one without a message.
        EXPECT_FALSE(error.empty()) << name << " page " << n;
        continue;
      }
      ++loaded;
      loaded_names.push_back(name + ":" + std::to_string(n));
      test::Rgb8 want;
      // Pages that libtiff's RGBA reading cannot give still count as loaded, but they are not
      // compared.
      if (is_signed_or_lab(path, n - 1) || !test::tiff_rgba_as_stored(path, n - 1, &want, &error)) {
        continue;  // libtiff's RGBA reading has no answer to compare with
      }
      test::Rgb8 got;
      ASSERT_TRUE(test::render_pdf_image(image, &got, &error)) << name << " page " << n << ": " << error;
      ASSERT_EQ(got.rgb.size(), want.rgb.size()) << name;
      // libtiff's RGBA reading rounds 16-bit samples to 8 bits; the importer keeps the high byte.
      const int tolerance = sixteen_bit(path, n - 1) ? 1 : 0;
      // Where libtiff gives alpha and the render gives alpha that is not pre-multiplied, colours
      // under partial transparency need not agree, so only pixels with a libtiff alpha of 255 are
      // compared; in every other case all samples are compared.
      const bool compare_all = want.alpha.empty() || got.premultiplied || got.alpha.empty();
      std::size_t bad = 0;
      for (std::size_t i = 0; i < got.rgb.size(); ++i) {
        // i / 3 is the pixel that rgb sample i belongs to.
        if (!compare_all && !want.alpha.empty() && want.alpha[i / 3] != 255) continue;
        if (std::abs(int{got.rgb[i]} - int{want.rgb[i]}) > tolerance) ++bad;
      }
      EXPECT_EQ(bad, 0u) << name << " page " << n << ": samples differ from libtiff's RGBA";
      if (!got.alpha.empty() && !want.alpha.empty()) {
        // Alpha is compared only when both sides have it, with the same tolerance as the colour
        // samples.
        EXPECT_TRUE(std::equal(got.alpha.begin(), got.alpha.end(), want.alpha.begin(),
                               [&](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= tolerance; }))
            << name << " alpha";
      }
      ++compared;
    }
  }
  // The corpus's ordinary pages must all load: a sample of each kind.
  for (const char* must : {"hopper.tif:1", "hopper_lzw.tif:1", "hopper_jpg.tif:1", "hopper_g4.tif:1",
                           "hopper.Lab.tif:1", "hopper.iccprofile.tif:1", "hopper_gray_4bpp.tif:1",
                           "g4-multi.tiff:3", "tiff_strip_cmyk_jpeg.tif:1", "tiff_tiled_planar_lzw.tiff:1",
                           "tiff_strip_ycbcr_jpeg_1x1_sampling.tif:1", "tiff_strip_planar_16bit_RGBa.tiff:1",
                           "old-style-jpeg-compression.tif:1", "ojpeg-layouts-4p.tif:4",
                           "ojpeg-middle-3p.tif:3", "total-pages-zero.tif:3", "12bit.cropped.tif:1",
                           "pil136.tiff:1", "multipage-mmap.tiff:3", "hopper4IR.tif:1"}) {
    // Each named file:page must be among the pages loaded, so refusing an ordinary kind of page
    // fails the test even though refusals are allowed in general.
    EXPECT_NE(std::find(loaded_names.begin(), loaded_names.end(), must), loaded_names.end()) << must;
  }
  // More than 60 pages must have been compared, so the test cannot pass by skipping them.
  EXPECT_GT(compared, 60);
  std::printf("corpus: %d pages loaded, %d compared with libtiff's RGBA reading\n", loaded, compared);
}

}  // namespace
}  // namespace tessconv::pdfw

namespace tessconv::pdfw {
namespace {

// What a loaded page comes to, for comparing two loads of it.
std::string image_digest(const PdfImage& image) {
  // Only these fields and the compressed bytes count; colour space and /Decode are left out of the
  // digest.
  std::string d = std::to_string(image.width) + "x" + std::to_string(image.height) + " bpc " +
                  std::to_string(image.bits_per_component) + " " + image.data.filter + " " +
                  std::to_string(image.orientation) + (image.smask ? " smask" : "") + " ";
  d.append(image.data.bytes.begin(), image.data.bytes.end());
  return d;
}

TEST(TiffPageSourceTest, PagesLoadAsFromAFreshHandleInAnyOrder) {
  TESSCONV_REQUIRE_CORPUS();
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  int files = 0;
  for (const std::string& path : corpus_files()) {
    const int pages = test::tiff_page_count(path);
    // A single-page file cannot show any effect of page order.
    if (pages < 2) continue;
    ++files;
    const std::string name = std::filesystem::path(path).filename().string();
    // Indexed by page number: slot 0 is unused, and slot pages + 1 holds the load past the end,
    // which must fail.
    std::vector<std::string> fresh(static_cast<std::size_t>(pages) + 2);
    for (int n = 1; n <= pages + 1; ++n) {
      PdfImage image;
      std::string error;
      // Each page is loaded through its own fresh handle; failures are recorded by their message,
      // so those must match too.
      fresh[n] = load_tiff_page(path, n, ImportOptions{}, &image, &error) ? image_digest(image)
                                                                          : "error: " + error;
    }
    // Forwards, backwards, jumps, repeats, and past the end and back.
    std::vector<int> order;
    for (int n = 1; n <= pages; ++n) order.push_back(n);
    for (int n = pages; n >= 1; --n) order.push_back(n);
    // The load at pages + 1 fails and releases the source, so the loads after it must reopen the
    // file and still match.
    for (int n : {2, 1, 1, pages, pages + 1, 1, 2, pages - 1, pages}) order.push_back(n);
    platform::FileStamp stamp;
    // The stamp is taken once, because the file does not change during this test.
    ASSERT_TRUE(platform::current().regular_file_stamp(path, &stamp));
    TiffPageSource source;
    for (int n : order) {
      PdfImage image;
      std::string error;
      const std::string got = load_tiff_page(&source, path, stamp, n, ImportOptions{}, &image, &error)
                                  ? image_digest(image)
                                  : "error: " + error;
      EXPECT_EQ(got, fresh[n]) << name << " page " << n;
    }
  }
  EXPECT_GE(files, 5);
}

TEST(TiffPageSourceTest, AFileReplacedUnderTheSameNameIsReadAfresh) {
  test::TempDir dir;
  const std::string path = dir.file("scan.tif");
  // Writes under another name and renames over `path`, so the name comes to stand for a new file.
  // Each call seeds its two pages with `seed` and `seed` + 1.
  const auto write = [&](unsigned seed, std::uint32_t width) {
    std::vector<TiffPageSpec> pages = {tiff_page(width, 4, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE),
                                       tiff_page(width, 4, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE)};
    for (auto& p : pages) p.samples = test::pattern_samples(p, seed++);
    EXPECT_TRUE(test::write_tiff(dir.file("new.tif"), pages));
    std::filesystem::rename(dir.file("new.tif"), path);
    return pages;
  };
  TiffPageSource source;
  // Each load takes a fresh stamp, as PageLoader does, so the replaced file shows up as a changed
  // stamp.
  const auto load = [&](int n, Bytes* samples) {
    platform::FileStamp stamp;
    EXPECT_TRUE(platform::current().regular_file_stamp(path, &stamp));
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(&source, path, stamp, n, ImportOptions{}, &image, &error)) << error;
    ASSERT_TRUE(test::decode_image_samples(image, samples, &error)) << error;
  };
  const auto first = write(1, 10);
  Bytes samples;
  load(1, &samples);
  EXPECT_TRUE(samples == first[0].samples);
  // Width 12 instead of 10 makes the new file differ in size as well as in content.
  const auto second = write(7, 12);
  // Page 2 of the new file, while the source still holds the old file open.
  load(2, &samples);
  EXPECT_TRUE(samples == second[1].samples);
  // Page 1 again: it must come from the new file, not from the old file's remembered directory
  // offset.
  load(1, &samples);
  EXPECT_TRUE(samples == second[0].samples);
}

}  // namespace
}  // namespace tessconv::pdfw
