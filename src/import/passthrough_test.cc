// Each pass-through path: the PDF image decodes to the TIFF page's samples (as libtiff decodes
// them), and where the page is one strip the stream is the file's own coded bytes.
#include <libdeflate.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "import/flate_passthrough.h"
#include "import/lzw_passthrough.h"
#include "import/page_color.h"
#include "import/page_import.h"
#include "import/page_info.h"
#include "import/tiff_file.h"
#include "support/pdf_image_check.h"
#include "support/scan_page_fixture.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using test::tiff_page;
using test::TiffPageSpec;
using test::with;
using Bytes = std::vector<std::uint8_t>;

// Strip 0's stored bytes, bit-reversed for FillOrder 2, and the JPEGTables when there are any.
Bytes raw_strip0(const std::string& path, Bytes* tables) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return {};
  Bytes out(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 0)));
  TIFFReadRawStrip(tif, 0, out.data(), static_cast<tmsize_t>(out.size()));
  std::uint16_t fill = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
  if (fill == FILLORDER_LSB2MSB) TIFFReverseBits(out.data(), static_cast<tmsize_t>(out.size()));
  std::uint32_t n = 0;
  void* t = nullptr;
  if (tables != nullptr && TIFFGetField(tif, TIFFTAG_JPEGTABLES, &n, &t)) {
    tables->assign(static_cast<std::uint8_t*>(t), static_cast<std::uint8_t*>(t) + n);
  }
  TIFFClose(tif);
  return out;
}

std::map<std::string, long long> parms(const EncodedData& d) {
  std::map<std::string, long long> m;
  for (const auto& [k, v] : d.decode_parms) m[k] = v.number;
  return m;
}

// Page 1 as the pass-through path alone makes it. Deflate and LZW pages go into documents coded
// afresh when that is smaller (page_recode_test.cc), which scan-like fixtures often are; here
// their own data is what is checked.
bool load_passed_through(const std::string& path, PdfImage* image, std::string* error) {
  TiffFile file;
  if (!file.open(path)) {
    *error = file.error();
    return false;
  }
  TiffPageInfo info;
  PageColor color;
  if (!read_page_info(file.tiff(), &info, error) ||
      !describe_page_color(file.tiff(), info, &color, error)) {
    return false;
  }
  image->width = info.width;
  image->height = info.height;
  image->color = color.space;
  const bool passed = info.compression == COMPRESSION_LZW
                          ? pass_lzw_through(file, info, color, image)
                          : pass_flate_through(file, info, color, image);
  if (!passed) *error = "not passed through";
  return passed;
}

// Loads page 1 the way its codec goes: Deflate and LZW through pass-through alone, the rest as
// documents load it.
bool load_own_data(const std::string& path, std::uint16_t compression, PdfImage* image,
                   std::string* error) {
  const bool joinable = compression == COMPRESSION_LZW || compression == COMPRESSION_DEFLATE ||
                        compression == COMPRESSION_ADOBE_DEFLATE;
  return joinable ? load_passed_through(path, image, error)
                  : load_tiff_page(path, 1, ImportOptions{}, image, error);
}

enum class Stream { own_bytes, joined, recoded };

struct PassCase {
  const char* name;
  TiffPageSpec page_spec;
  const char* filter;
  Stream stream;
  std::map<std::string, long long> parms;  // expected among the /DecodeParms
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassThroughTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassThroughTest, DecodesToTheTiffSamples) {
  const PassCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("p.tif");
  TiffPageSpec page_spec = c.page_spec;
  page_spec.samples = test::scan_like_samples(page_spec);
  ASSERT_TRUE(test::write_tiff(path, {page_spec}));

  PdfImage image;
  std::string error;
  ASSERT_TRUE(load_own_data(path, page_spec.compression, &image, &error)) << error;
  EXPECT_EQ(image.data.filter, c.filter);
  const auto got_parms = parms(image.data);
  for (const auto& [k, v] : c.parms) {
    ASSERT_TRUE(got_parms.count(k)) << k;
    EXPECT_EQ(got_parms.at(k), v) << k;
  }

  Bytes tables;
  const Bytes strip = raw_strip0(path, &tables);
  if (c.stream == Stream::own_bytes) {
    Bytes want = strip;
    if (!tables.empty()) {  // SOI, the tables' segments, the strip after its SOI
      want.assign(strip.begin(), strip.begin() + 2);
      want.insert(want.end(), tables.begin() + 2, tables.end() - 2);
      want.insert(want.end(), strip.begin() + 2, strip.end());
    }
    if (c.filter == std::string("DCTDecode") && page_spec.photometric == PHOTOMETRIC_RGB) {
      // RGB components say so in an Adobe marker (transform 0) right after SOI.
      const Bytes adobe = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0, 0, 0, 0, 0};
      want.insert(want.begin() + 2, adobe.begin(), adobe.end());
    }
    EXPECT_TRUE(image.data.bytes == want) << "the stream is not the file's own coded data";
  } else {
    EXPECT_FALSE(image.data.bytes == strip);
  }
  if (c.stream == Stream::joined && image.data.filter == "FlateDecode") {
    // Joined zlib streams: every strip's deflate data and 4 or 5 bytes of stored block between
    // strips, under one header and checksum. Re-compression would not come out at this size.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const std::uint32_t n = TIFFNumberOfStrips(tif);
    std::uint64_t bodies = 0;
    for (std::uint32_t k = 0; k < n; ++k) bodies += TIFFGetStrileByteCount(tif, k) - 6;
    TIFFClose(tif);
    ASSERT_GT(n, 1u);
    EXPECT_GE(image.data.bytes.size(), 6 + bodies + 4 * (n - 1));
    EXPECT_LE(image.data.bytes.size(), 6 + bodies + 5 * (n - 1));
  }

  // What a reader decodes, through /Decode: compare as rendered when the fax form inverted
  // the samples, else sample for sample.
  Bytes samples;
  ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
  Bytes want = test::libtiff_page_samples(path);
  const bool inverted = image.data.filter == "CCITTFaxDecode" && page_spec.photometric == PHOTOMETRIC_MINISWHITE;
  if (inverted) {
    for (auto& b : want) b = static_cast<std::uint8_t>(~b);
    const std::size_t rb = test::row_bytes(page_spec);
    const std::size_t used = page_spec.width % 8;
    for (std::size_t r = 0; used != 0 && r < page_spec.height; ++r) {
      want[(r + 1) * rb - 1] &= static_cast<std::uint8_t>(0xFF << (8 - used));
      samples[(r + 1) * rb - 1] &= static_cast<std::uint8_t>(0xFF << (8 - used));
    }
    EXPECT_TRUE(image.decode.empty());
  }
  ASSERT_EQ(samples.size(), want.size());
  EXPECT_TRUE(samples == want) << "the PDF image does not decode to libtiff's samples";
}

std::function<void(TIFF*)> t4(std::uint32_t options) {
  return [options](TIFF* tf) { TIFFSetField(tf, TIFFTAG_GROUP3OPTIONS, options); };
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PassThroughTest,
    ::testing::Values(
        // CCITT.
        PassCase{"g4_one_strip", tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),
                 "CCITTFaxDecode", Stream::own_bytes, {{"K", -1}, {"Columns", 300}, {"Rows", 120}, {"EndOfBlock", 0}}},
        PassCase{"g4_one_strip_minisblack_fillorder2",
                 with(tiff_page(203, 90, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4),
                      [](TiffPageSpec& s) { s.fill_order = FILLORDER_LSB2MSB; }),
                 "CCITTFaxDecode", Stream::own_bytes, {{"K", -1}, {"BlackIs1", 1}}},
        // Group 3 is coded afresh as Group 4, in any layout, with or without fill before EOLs.
        PassCase{"g3_1d_one_strip_coded_as_g4", tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}, {"Columns", 300}, {"Rows", 120}, {"EndOfBlock", 0}}},
        PassCase{"g3_1d_fill_bits_odd_width_coded_as_g4",
                 with(tiff_page(1001, 77, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),
                      [](TiffPageSpec& s) { s.extra_tags = t4(GROUP3OPT_FILLBITS); }),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}, {"Columns", 1001}, {"Rows", 77}}},
        PassCase{"g3_2d_fill_bits_one_strip_coded_as_g4",
                 with(tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),
                      [](TiffPageSpec& s) { s.extra_tags = t4(GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS); }),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}, {"Rows", 120}}},
        PassCase{"g3_2d_minisblack_coded_as_g4",
                 with(tiff_page(203, 90, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX3),
                      [](TiffPageSpec& s) { s.extra_tags = t4(GROUP3OPT_2DENCODING); }),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}, {"BlackIs1", 1}}},
        PassCase{"g3_1d_strips_coded_as_g4", tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 17),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}, {"Rows", 120}}},
        PassCase{"g3_2d_strips_fillorder2_coded_as_g4",
                 with(tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 10),
                      [](TiffPageSpec& s) {
                        s.fill_order = FILLORDER_LSB2MSB;
                        s.extra_tags = t4(GROUP3OPT_2DENCODING);
                      }),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}}},
        PassCase{"g3_2d_fill_bits_strips_coded_as_g4",
                 with(tiff_page(333, 64, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 8),
                      [](TiffPageSpec& s) { s.extra_tags = t4(GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS); }),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}, {"Rows", 64}}},
        PassCase{"g4_strips_joined", tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 16),
                 "CCITTFaxDecode", Stream::joined, {{"K", -1}, {"Rows", 120}}},
        PassCase{"g4_one_row_strips_joined_minisblack_fillorder2",
                 with(tiff_page(203, 41, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4, 1),
                      [](TiffPageSpec& s) { s.fill_order = FILLORDER_LSB2MSB; }),
                 "CCITTFaxDecode", Stream::joined, {{"K", -1}, {"BlackIs1", 1}}},
        PassCase{"bilevel_packbits_coded_as_g4", tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS),
                 "CCITTFaxDecode", Stream::recoded, {{"K", -1}}},
        // JPEG.
        PassCase{"jpeg_ycbcr_one_strip",
                 with(tiff_page(64, 48, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 48),
                      [](TiffPageSpec& s) {
                        s.extra_tags = [](TIFF* tf) {
                          TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
                          TIFFSetField(tf, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                        };
                      }),
                 "DCTDecode", Stream::own_bytes, {{"ColorTransform", 1}}},
        PassCase{"jpeg_rgb_one_strip", tiff_page(64, 48, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 48),
                 "DCTDecode", Stream::own_bytes, {{"ColorTransform", 0}}},
        PassCase{"jpeg_gray_one_strip", tiff_page(64, 48, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG, 48),
                 "DCTDecode", Stream::own_bytes, {}},
        PassCase{"jpeg_cmyk_one_strip", tiff_page(32, 16, 8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_JPEG, 16),
                 "DCTDecode", Stream::own_bytes, {{"ColorTransform", 0}}},
        PassCase{"jpeg_gray_strips_joined", tiff_page(64, 48, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG, 16),
                 "DCTDecode", Stream::joined, {}},
        // Deflate.
        PassCase{"deflate_predictor_one_strip",
                 with(tiff_page(101, 40, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE),
                      [](TiffPageSpec& s) { s.predictor = 2; s.rows_per_strip = 40; }),
                 "FlateDecode", Stream::own_bytes, {{"Predictor", 2}, {"Colors", 3}, {"BitsPerComponent", 8}, {"Columns", 101}}},
        PassCase{"deflate_strips_joined", tiff_page(250, 90, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 7),
                 "FlateDecode", Stream::joined, {}},
        PassCase{"deflate_predictor_strips_joined",
                 with(tiff_page(120, 64, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_DEFLATE, 5),
                      [](TiffPageSpec& s) { s.predictor = 2; }),
                 "FlateDecode", Stream::joined, {{"Predictor", 2}, {"Colors", 3}}},
        PassCase{"deflate_palette_fillorder2",
                 with(tiff_page(77, 30, 4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_ADOBE_DEFLATE, 30),
                      [](TiffPageSpec& s) {
                        s.fill_order = FILLORDER_LSB2MSB;
                        s.colormap.resize(48);
                        for (std::size_t i = 0; i < 48; ++i) s.colormap[i] = static_cast<std::uint16_t>(i * 1337);
                      }),
                 "FlateDecode", Stream::own_bytes, {}},
        // LZW.
        PassCase{"lzw_one_strip", tiff_page(90, 40, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 40),
                 "LZWDecode", Stream::own_bytes, {}},
        PassCase{"lzw_predictor_three_row_strips",
                 with(tiff_page(400, 61, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 3),
                      [](TiffPageSpec& s) { s.predictor = 2; }),
                 "LZWDecode", Stream::joined, {{"Predictor", 2}, {"Colors", 1}, {"Columns", 400}}},
        PassCase{"lzw_rgb_large_strips", tiff_page(700, 90, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 40),
                 "LZWDecode", Stream::joined, {}},
        PassCase{"lzw_bilevel_strips", tiff_page(333, 50, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 9),
                 "LZWDecode", Stream::joined, {}}),
    [](const ::testing::TestParamInfo<PassCase>& p) { return std::string(p.param.name); });

// Strips stored in another order than their numbers (libtiff writes each where the file ends,
// so writing them last to first stores them backwards): the strips are still joined in page
// order, read one by one rather than in one span.
TEST(PassThroughStripOrder, StripsStoredBackwardsJoinInPageOrder) {
  for (const std::uint16_t compression : {std::uint16_t{COMPRESSION_LZW}, std::uint16_t{COMPRESSION_ADOBE_DEFLATE}}) {
    test::TempDir dir;
    const std::string path = dir.file("backwards.tif");
    TiffPageSpec page_spec = tiff_page(257, 50, 8, 1, PHOTOMETRIC_MINISBLACK, compression, 6);
    page_spec.samples = test::scan_like_samples(page_spec);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page_spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page_spec.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page_spec.rows_per_strip);
    const std::uint32_t strips = (page_spec.height + page_spec.rows_per_strip - 1) / page_spec.rows_per_strip;
    for (std::uint32_t k = strips; k-- > 0;) {
      const std::uint32_t first = k * page_spec.rows_per_strip;
      const std::uint32_t rows = std::min(page_spec.rows_per_strip, page_spec.height - first);
      ASSERT_GT(TIFFWriteEncodedStrip(tif, k, page_spec.samples.data() + std::size_t{first} * page_spec.width,
                                      static_cast<tmsize_t>(std::size_t{rows} * page_spec.width)),
                0);
    }
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const std::uint64_t first_offset = TIFFGetStrileOffset(tif, 0);
    const std::uint64_t last_offset = TIFFGetStrileOffset(tif, strips - 1);
    TIFFClose(tif);
    ASSERT_GT(first_offset, last_offset) << "the strips should lie backwards";

    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_passed_through(path, &image, &error)) << error;
    EXPECT_EQ(image.data.filter, compression == COMPRESSION_LZW ? "LZWDecode" : "FlateDecode");
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == page_spec.samples) << compression;
  }
}

// Sets the byte count of a page's last strip in the file (a StripByteCounts array of LONGs
// stored outside the first directory), so that the strips claim more than the file holds.
bool claim_more_for_last_strip(const std::string& path, std::uint32_t extra) {
  std::string file = test::read_file(path);
  if (file.size() < 8 || file[0] != 'I') return false;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at])); };
  const auto u16 = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  const std::uint32_t ifd = u32(4);
  for (std::uint32_t e = 0, n = u16(ifd); e < n; ++e) {
    const std::size_t entry = ifd + 2 + 12 * e;
    if (u16(entry) != TIFFTAG_STRIPBYTECOUNTS || u16(entry + 2) != TIFF_LONG || u32(entry + 4) < 2) continue;
    const std::size_t last = u32(entry + 8) + 4 * (u32(entry + 4) - 1);
    const std::uint32_t count = u32(last) + extra;
    for (int b = 0; b < 4; ++b) file[last + b] = static_cast<char>((count >> (8 * b)) & 0xFF);
    test::write_file(path, file);
    return true;
  }
  return false;
}

// Strips read in pieces while the first are walked: a page of several hundred kilobytes of
// coded strips joins to the page's samples; one whose last strip runs past the end of the file,
// or whose middle strip is damaged, is not passed through.
TEST(PassThroughLongPage, StripsWalkedWhileReadJoinOrRefuseTheirPage) {
  for (const std::uint16_t compression : {std::uint16_t{COMPRESSION_LZW}, std::uint16_t{COMPRESSION_ADOBE_DEFLATE}}) {
    const char* filter = compression == COMPRESSION_LZW ? "LZWDecode" : "FlateDecode";
    test::TempDir dir;
    TiffPageSpec page_spec = tiff_page(1024, 1200, 8, 1, PHOTOMETRIC_MINISBLACK, compression, 16);
    // Noise: the coded strips are about as large as the samples, over a megabyte.
    std::uint32_t seed = 12345;
    page_spec.samples.resize(std::size_t{1024} * 1200);
    for (auto& b : page_spec.samples) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string good = dir.file("good.tif");
    ASSERT_TRUE(test::write_tiff(good, {page_spec}));
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_passed_through(good, &image, &error)) << error;
    ASSERT_EQ(image.data.filter, filter);
    ASSERT_GT(image.data.bytes.size(), std::size_t{1} << 20);
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == page_spec.samples) << filter;

    const std::string cut = dir.file("cut.tif");
    ASSERT_TRUE(test::write_tiff(cut, {page_spec}));
    ASSERT_TRUE(claim_more_for_last_strip(cut, 300000));
    PdfImage cut_image;
    EXPECT_FALSE(load_passed_through(cut, &cut_image, &error))
        << filter << ": strips the file does not hold were passed through";

    const std::string damaged = dir.file("damaged.tif");
    ASSERT_TRUE(test::write_tiff(damaged, {page_spec}));
    TIFF* tif = TIFFOpen(damaged.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const std::uint64_t middle = TIFFGetStrileOffset(tif, TIFFNumberOfStrips(tif) / 2);
    TIFFClose(tif);
    std::string file = test::read_file(damaged);
    file.replace(static_cast<std::size_t>(middle), 64, 64, '\xFF');
    test::write_file(damaged, file);
    PdfImage damaged_image;
    EXPECT_FALSE(load_passed_through(damaged, &damaged_image, &error))
        << filter << ": a damaged strip was passed through";
  }
}

// Fax data libtiff reads only with warnings (rows of the wrong length, rows cut short by a run of
// zeros): readers would each make something else of it, so it is not passed through but coded
// afresh from what libtiff decodes.
TEST(PassThroughFax, DataLibtiffWarnsAboutIsCodedAfresh) {
  struct Damage {
    const char* name;
    std::function<void(std::uint8_t* strip, std::size_t size)> apply;
  };
  const Damage damages[] = {
      {"bits flipped", [](std::uint8_t* d, std::size_t n) { for (std::size_t k = n / 2; k < n / 2 + 3; ++k) d[k] ^= 0xFF; }},
      {"zeros at the end", [](std::uint8_t* d, std::size_t n) { for (std::size_t k = 2 * n / 3; k < n; ++k) d[k] = 0; }},
  };
  struct Layout {
    const char* name;
    std::uint16_t compression;
    std::uint32_t rows_per_strip;  // 0: one strip
  };
  const Layout layouts[] = {{" G4", COMPRESSION_CCITTFAX4, 0},
                            {" G3", COMPRESSION_CCITTFAX3, 0},
                            {" G4 in strips, the first damaged", COMPRESSION_CCITTFAX4, 50},
                            {" G3 in strips, the first damaged", COMPRESSION_CCITTFAX3, 50}};
  int warned = 0;
  for (const Layout& layout : layouts) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(damage.name + std::string(layout.name));
      test::TempDir dir;
      const std::string path = dir.file("fax.tif");
      TiffPageSpec page_spec =
          tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, layout.compression, layout.rows_per_strip);
      page_spec.samples = test::scan_like_samples(page_spec);
      ASSERT_TRUE(test::write_tiff(path, {page_spec}));
      TIFF* tif = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(tif, nullptr);
      const std::uint64_t offset = TIFFGetStrileOffset(tif, 0);
      const std::uint64_t size = TIFFGetStrileByteCount(tif, 0);
      TIFFClose(tif);
      std::string file = test::read_file(path);
      ASSERT_LE(offset + size, file.size());
      damage.apply(reinterpret_cast<std::uint8_t*>(file.data()) + offset, static_cast<std::size_t>(size));
      test::write_file(path, file);

      static int warnings = 0;
      warnings = 0;
      const TIFFErrorHandler previous =
          TIFFSetWarningHandler([](const char*, const char*, va_list) { ++warnings; });
      TIFF* check = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(check, nullptr);
      Bytes rows(static_cast<std::size_t>(TIFFStripSize(check)));
      const tmsize_t got = TIFFReadEncodedStrip(check, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
      TIFFClose(check);
      TIFFSetWarningHandler(previous);
      PdfImage image;
      std::string error;
      if (got < 0) {
        // libtiff gives up on the strip: the page cannot be converted at all.
        EXPECT_FALSE(load_tiff_page(path, 1, ImportOptions{}, &image, &error));
        continue;
      }
      ASSERT_GT(warnings, 0) << "the damage should make libtiff warn";
      ++warned;
      ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
      EXPECT_EQ(image.data.filter, "CCITTFaxDecode");
      Bytes tables;
      EXPECT_FALSE(image.data.bytes == raw_strip0(path, &tables)) << "damaged data passed through";
      Bytes samples;
      ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
      Bytes want = test::libtiff_page_samples(path);
      if (image.decode.empty()) {
        for (auto& b : want) b = static_cast<std::uint8_t>(~b);  // written black-is-0
        const std::size_t rb = test::row_bytes(page_spec);
        for (std::size_t r = 0; r < page_spec.height; ++r) {
          want[(r + 1) * rb - 1] &= 0xF0;  // 300 columns: the last byte holds 4 of them
          samples[(r + 1) * rb - 1] &= 0xF0;
        }
      }
      EXPECT_TRUE(samples == want) << "the image does not show what libtiff reads";
    }
  }
  EXPECT_GE(warned, 2) << "the damages should mostly leave libtiff a page to read";
}

// Loading the pages of a long fax file one after the other checks each next page ahead, on a
// second handle and thread: the verdicts must be the ones each page gets on its own, damaged
// pages and pages of other kinds among them.
TEST(PassThroughFax, PagesCheckedAheadGetTheVerdictsOfPagesCheckedAlone) {
  test::TempDir dir;
  const std::string path = dir.file("faxes.tif");
  std::vector<TiffPageSpec> pages = {
      tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),
      tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),  // damaged below
      tiff_page(280, 100, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),
      tiff_page(90, 40, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW),
      tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3),  // damaged below
      tiff_page(300, 120, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),
  };
  for (auto& p : pages) p.samples = test::scan_like_samples(p);
  ASSERT_TRUE(test::write_tiff(path, pages));
  std::string file = test::read_file(path);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  for (const int damaged : {1, 4}) {
    ASSERT_TRUE(TIFFSetDirectory(tif, static_cast<tdir_t>(damaged)));
    const std::uint64_t offset = TIFFGetStrileOffset(tif, 0);
    const std::uint64_t size = TIFFGetStrileByteCount(tif, 0);
    for (std::uint64_t k = 2 * size / 3; k < size; ++k) file[offset + k] = 0;  // rows cut short
  }
  TIFFClose(tif);
  test::write_file(path, file);

  std::vector<std::string> alone;
  for (int n = 1; n <= static_cast<int>(pages.size()); ++n) {
    PdfImage image;
    std::string error;
    alone.push_back(load_tiff_page(path, n, ImportOptions{}, &image, &error)
                        ? image.data.filter + ":" + std::string(image.data.bytes.begin(), image.data.bytes.end())
                        : "error: " + error);
  }
  // The clean Group 4 pages pass through as stored; the damaged ones and the Group 3 ones do not
  // (coded afresh, or refused where libtiff gives up).
  for (const int n : {1, 2, 3, 5, 6}) {
    TIFF* one = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(TIFFSetDirectory(one, static_cast<tdir_t>(n - 1)));
    Bytes strip(static_cast<std::size_t>(TIFFGetStrileByteCount(one, 0)));
    TIFFReadRawStrip(one, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(one);
    const bool own = alone[static_cast<std::size_t>(n - 1)] ==
                     "CCITTFaxDecode:" + std::string(strip.begin(), strip.end());
    EXPECT_EQ(own, n == 1 || n == 6) << "page " << n;
  }
  platform::FileStamp stamp;
  ASSERT_TRUE(platform::current().regular_file_stamp(path, &stamp));
  TiffPageSource source;
  for (int round = 0; round < 2; ++round) {  // a second walk over the same open file
    for (int n = 1; n <= static_cast<int>(pages.size()); ++n) {
      PdfImage image;
      std::string error;
      const std::string got =
          load_tiff_page(&source, path, stamp, n, ImportOptions{}, &image, &error)
              ? image.data.filter + ":" + std::string(image.data.bytes.begin(), image.data.bytes.end())
              : "error: " + error;
      EXPECT_TRUE(got == alone[static_cast<std::size_t>(n - 1)]) << "page " << n << " round " << round;
    }
  }
}


// Scan-like samples that a TIFF writer's Deflate or LZW codes poorly: a paper tone with sensor
// noise, each channel its own, and bands of darker marks.
Bytes noisy_scan(const TiffPageSpec& page_spec) {
  const std::size_t rb = test::row_bytes(page_spec);
  Bytes out(rb * page_spec.height);
  std::uint32_t seed = 2024;
  for (std::uint32_t y = 0; y < page_spec.height; ++y) {
    for (std::size_t x = 0; x < rb; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) % 7) - 3;
      const bool mark = (y / 9) % 4 == 1 && (x / 11) % 3 != 0;
      const int tone = mark ? 40 : 225 - static_cast<int>(x % page_spec.spp) * 6;
      out[y * rb + x] = static_cast<std::uint8_t>(tone + noise);
    }
  }
  if (page_spec.bits == 1) {  // solid marks in the bands, shifted a little from row to row
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::size_t y = i / rb;
      const std::size_t x = i % rb + y % 3;
      out[i] = (y / 9) % 4 == 1 && (x / 5) % 3 != 0 ? 0xFF : 0x00;
    }
  }
  return out;
}

struct RecodeCase {
  const char* name;
  TiffPageSpec page_spec;
};

void PrintTo(const RecodeCase& c, std::ostream* os) { *os << c.name; }

class RecodeTest : public ::testing::TestWithParam<RecodeCase> {};

// Deflate and LZW pages that code smaller afresh go into the document that way, and still decode
// to exactly the samples libtiff reads from the file.
TEST_P(RecodeTest, SmallerAfreshAndTheSameSamples) {
  const RecodeCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("p.tif");
  TiffPageSpec page_spec = c.page_spec;
  page_spec.samples = noisy_scan(page_spec);
  ASSERT_TRUE(test::write_tiff(path, {page_spec}));

  PdfImage own;
  PdfImage image;
  std::string error;
  ASSERT_TRUE(load_passed_through(path, &own, &error)) << error;
  ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
  EXPECT_LT(image.data.bytes.size(), own.data.bytes.size());
  EXPECT_EQ(image.data.filter, page_spec.bits == 1 ? "CCITTFaxDecode" : "FlateDecode");
  if (page_spec.bits == 8) {
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == test::libtiff_page_samples(path)) << "samples changed";
  }
  test::Rgb8 shown;
  test::Rgb8 stored;
  ASSERT_TRUE(test::render_pdf_image(image, &shown, &error)) << error;
  ASSERT_TRUE(test::tiff_rgba_as_stored(path, 0, &stored, &error)) << error;
  EXPECT_TRUE(shown.rgb == stored.rgb) << "the page does not look as the file does";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RecodeTest,
    ::testing::Values(
        RecodeCase{"gray_lzw_predictor_three_row_strips",
                   with(tiff_page(420, 150, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 3),
                        [](TiffPageSpec& s) { s.predictor = 2; })},
        RecodeCase{"rgb_deflate_predictor_strips",
                   with(tiff_page(300, 140, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 32),
                        [](TiffPageSpec& s) { s.predictor = 2; })},
        RecodeCase{"rgb_lzw_one_strip", tiff_page(256, 100, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 100)},
        RecodeCase{"gray_deflate_fillorder2_strips",
                   with(tiff_page(333, 120, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_DEFLATE, 16),
                        [](TiffPageSpec& s) { s.fill_order = FILLORDER_LSB2MSB; })},
        // A large page: compressed in pieces on both threads, joined into one stream.
        RecodeCase{"rgb_deflate_large",
                   with(tiff_page(1500, 700, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 64),
                        [](TiffPageSpec& s) { s.predictor = 2; })},
        RecodeCase{"bilevel_lzw_strips", tiff_page(640, 200, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, 20)}),
    [](const ::testing::TestParamInfo<RecodeCase>& p) { return std::string(p.param.name); });

// A page whose own Deflate data is smaller than anything coded afresh here (text-like rows made
// of a few repeated words, coded by libdeflate's slowest level): the file's data goes in as it is.
TEST(RecodeTest, OwnDataKeptWhenSmaller) {
  test::TempDir dir;
  const std::string path = dir.file("tight.tif");
  constexpr std::uint32_t kWidth = 400;
  constexpr std::uint32_t kHeight = 300;
  Bytes samples(std::size_t{kWidth} * kHeight);
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < samples.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t word = (seed >> 16) % 24;  // one of 24 words of 3 to 10 bytes
    for (std::uint32_t k = 0; k < 3 + word % 8 && i < samples.size(); ++k, ++i) {
      samples[i] = static_cast<std::uint8_t>((word * 37 + k * 91) & 0xFF);
    }
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
  ASSERT_NE(compressor, nullptr);
  Bytes coded(libdeflate_zlib_compress_bound(compressor, samples.size()));
  coded.resize(libdeflate_zlib_compress(compressor, samples.data(), samples.size(), coded.data(), coded.size()));
  libdeflate_free_compressor(compressor);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
  ASSERT_EQ(TIFFWriteRawStrip(tif, 0, coded.data(), static_cast<tmsize_t>(coded.size())),
            static_cast<tmsize_t>(coded.size()));
  TIFFClose(tif);

  PdfImage image;
  std::string error;
  ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
  EXPECT_EQ(image.data.filter, "FlateDecode");
  EXPECT_TRUE(image.data.bytes == coded) << "the smaller stream, the file's own, was not kept";
  Bytes got;
  ASSERT_TRUE(test::decode_image_samples(image, &got, &error)) << error;
  EXPECT_TRUE(got == samples);
}

}  // namespace
}  // namespace tessconv::pdfw
