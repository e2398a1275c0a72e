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


// Rows behind any mix of PNG filters, one chosen per row: the stream decodes (by qpdf's filters)
// to exactly the samples, small images in one piece and large ones in pieces on two threads.
TEST(RowFilters, EveryMixOfFiltersDecodesToTheSamples) {
  struct Size {
    std::uint32_t width;
    std::uint32_t height;
    int channels;
  };
  for (const Size size : {Size{37, 29, 1}, Size{90, 41, 3}, Size{1700, 700, 3}}) {
    SampleRaster raster;
    raster.width = size.width;
    raster.height = size.height;
    raster.channels = size.channels;
    raster.samples.resize(raster.row_bytes() * raster.height);
    std::uint32_t noise = 99;
    for (std::size_t i = 0; i < raster.samples.size(); ++i) {
      noise = noise * 1103515245u + 12345u;
      raster.samples[i] = static_cast<std::uint8_t>(i / 5 + (i / raster.row_bytes()) * 3 + (noise >> 29));
    }
    for (const std::uint32_t cycle : {5u, 7u}) {  // every filter after every other one
      std::vector<std::uint8_t> filters(raster.height);
      for (std::uint32_t y = 0; y < raster.height; ++y) {
        filters[y] = static_cast<std::uint8_t>((y * (cycle == 5 ? 1 : 3) + y / cycle) % 5);
      }
      PdfImage image;
      image.width = raster.width;
      image.height = raster.height;
      image.color.family = size.channels == 3 ? ColorFamily::device_rgb : ColorFamily::device_gray;
      image.data = deflate_samples(raster, filters);
      std::vector<std::uint8_t> inflated;
      ASSERT_TRUE(inflate_all(image.data.bytes, (raster.row_bytes() + 1) * raster.height, &inflated));
      for (std::uint32_t y = 0; y < raster.height; ++y) {
        ASSERT_EQ(inflated[y * (raster.row_bytes() + 1)], filters[y]) << "row " << y;
      }
      std::vector<std::uint8_t> samples;
      std::string error;
      ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
      EXPECT_TRUE(samples == std::vector<std::uint8_t>(raster.samples.begin(), raster.samples.end()))
          << size.width << "x" << size.height << " cycle " << cycle;
    }
  }
}

// The choice per row: paper noise around one tone stays as it is (its differences would spread
// over twice as many values); a row repeating the one above goes behind Up, which leaves only
// zeros; palette indices and packed samples get no filters at all.
TEST(RowFilters, ChoiceFollowsWhatEachRowHolds) {
  SampleRaster raster;
  raster.width = 300;
  raster.height = 40;
  raster.channels = 3;
  raster.samples.resize(raster.row_bytes() * raster.height);
  std::uint32_t noise = 5;
  for (std::uint32_t y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < raster.row_bytes(); ++x) {
      noise = noise * 1103515245u + 12345u;
      const bool ramp = y >= 20;
      raster.samples[y * raster.row_bytes() + x] =
          static_cast<std::uint8_t>(ramp ? (x / 3) * 2 + x % 3 : 200 + (noise >> 30));
    }
  }
  const std::vector<std::uint8_t> filters = choose_row_filters(raster, false);
  ASSERT_EQ(filters.size(), raster.height);
  for (std::uint32_t y = 0; y < 20; ++y) EXPECT_EQ(filters[y], 0) << "noise row " << y;
  for (std::uint32_t y = 21; y < 40; ++y) EXPECT_EQ(filters[y], 2) << "repeated row " << y;
  EXPECT_TRUE(choose_row_filters(raster, true).empty()) << "palette indices";
  raster.bits = 4;
  EXPECT_TRUE(choose_row_filters(raster, false).empty()) << "4-bit samples";
}

}  // namespace
}  // namespace tessconv::pdfw
