#include "import/image_compress.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/pdf_image_check.h"

namespace tessconv::pdfw {
namespace {

// Inflates a whole zlib stream with zlib itself, which also checks the Adler-32 trailer.
bool inflate_all(const ScratchBytes& stream, std::size_t expected,
                 std::vector<std::uint8_t>* out) {
  out->assign(expected + 1, 0);
  uLongf size = static_cast<uLongf>(out->size());
  if (uncompress(out->data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) {
    return false;
  }
  out->resize(size);
  return size == expected;
}

struct LargeImageCase {
  const char* name;
  int channels;
  bool indexed;
};

class LargeImageCompressTest : public ::testing::TestWithParam<LargeImageCase> {};

// Pages of several megabytes are compressed in pieces on two threads and joined into one zlib
// stream: it must still be one stream, with the right checksum, of exactly the samples.
TEST_P(LargeImageCompressTest, PiecesJoinIntoOneStreamOfTheSamples) {
  const LargeImageCase& c = GetParam();
  SampleRaster raster;
  raster.width = 5100 / static_cast<std::uint32_t>(c.channels);  // the same row bytes for all
  raster.height = 1100 + 7;  // rows that do not share out evenly between the pieces
  raster.channels = c.channels;
  raster.bits = 8;
  raster.samples.resize(raster.row_bytes() * raster.height);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < raster.row_bytes(); ++x) {
      noise = noise * 1103515245u + 12345u;
      // A gradient with some noise, and a band of pure noise that compresses badly.
      const std::uint32_t v = (y > 500 && y < 600) ? noise >> 24 : (x / 7 + y / 5 + (noise >> 30));
      raster.samples[y * raster.row_bytes() + x] = static_cast<std::uint8_t>(v);
    }
  }
  ASSERT_GT(raster.samples.size(), 4u << 20);
  const std::vector<std::uint8_t> original(raster.samples.begin(), raster.samples.end());

  PdfImage image;
  image.width = raster.width;
  image.height = raster.height;
  image.color.family = c.channels == 3 ? ColorFamily::device_rgb : ColorFamily::device_gray;
  if (c.indexed) image.color.palette.assign(3 * 256, 0);
  compress_image_data(&raster, &image);
  ASSERT_EQ(image.data.filter, "FlateDecode");

  std::vector<std::uint8_t> inflated;
  const bool filtered = !image.data.decode_parms.empty();
  const std::size_t expected = original.size() + (filtered ? raster.height : 0);
  EXPECT_TRUE(inflate_all(image.data.bytes, expected, &inflated)) << c.name;
  EXPECT_EQ(filtered, !c.indexed) << c.name << ": row predictors are for continuous tone only";

  std::vector<std::uint8_t> samples;
  std::string error;
  ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
  EXPECT_TRUE(samples == original) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LargeImageCompressTest,
                         ::testing::Values(LargeImageCase{"rgb", 3, false},
                                           LargeImageCase{"gray", 1, false},
                                           LargeImageCase{"palette", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessconv::pdfw
