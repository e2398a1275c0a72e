#include "tiffio/source_file.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tessconv::tiffio {
namespace {

std::string numbered_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 7;
  for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return bytes;
}

// Reads at every kind of place the buffer can stand in relation to: inside what an earlier read
// brought in, across its end, past the file's end, large reads that bypass it, seeks from the
// current position and from the end.
TEST(SourceFile, ReadsWhatTheFileHoldsWhereverTheBufferStands) {
  test::TempDir dir;
  const std::string path = dir.file("data.bin");
  const std::string bytes = numbered_bytes(100000);
  test::write_file(path, bytes);
  SourceFile file;
  ASSERT_TRUE(file.open(path));
  EXPECT_EQ(file.size(), bytes.size());

  struct Step {
    std::int64_t offset;
    int whence;
    std::size_t size;
  };
  const Step steps[] = {
      {8, SEEK_SET, 2},             // a directory's entry count: fills the buffer from here
      {10, SEEK_SET, 192},          // its entries, inside the buffer
      {16000, SEEK_SET, 1000},      // across the buffer's end
      {0, SEEK_CUR, 12},            // straight on from there
      {50000, SEEK_SET, 40000},     // a strip: straight to its destination
      {20, SEEK_SET, 4},            // back before everything buffered
      {-30, SEEK_END, 100},         // the file's last bytes, short
      {99990, SEEK_SET, 9000},      // a large read running past the end, short
      {100000, SEEK_SET, 16},       // at the end: nothing
      {200000, SEEK_SET, 16},       // beyond it: nothing
      {5, SEEK_SET, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.offset) + "/" + std::to_string(step.whence) + "/" +
                 std::to_string(step.size));
    const std::uint64_t at = file.seek(static_cast<std::uint64_t>(step.offset), step.whence);
    std::vector<char> out(step.size, 'x');
    const tmsize_t got = file.read(out.data(), static_cast<tmsize_t>(step.size));
    const std::size_t expected =
        at >= bytes.size() ? 0 : std::min<std::size_t>(step.size, bytes.size() - at);
    ASSERT_EQ(got, static_cast<tmsize_t>(expected));
    EXPECT_EQ(std::string(out.data(), expected), bytes.substr(at < bytes.size() ? at : 0, expected));
    EXPECT_EQ(file.seek(0, SEEK_CUR), at + expected);
  }
}

// A file cut short after libtiff has read its directory: the read of the strip comes back short,
// which libtiff reports as a read error.
TEST(SourceFile, AFileCutShortWhileOpenReadsShort) {
  test::TempDir dir;
  const std::string path = dir.file("page.tif");
  {
    TIFF* out = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 256);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, 256);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 256);
    std::vector<std::uint8_t> samples(256 * 256, 0x5A);
    ASSERT_EQ(TIFFWriteEncodedStrip(out, 0, samples.data(), static_cast<tmsize_t>(samples.size())),
              static_cast<tmsize_t>(samples.size()));
    TIFFClose(out);
  }
  SourceFile file;
  ASSERT_TRUE(file.open(path));
  TIFF* tif = file.open_tiff(path.c_str(), "rm", nullptr);
  ASSERT_NE(tif, nullptr);
  const std::uint64_t offset = TIFFGetStrileOffset(tif, 0);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(offset + 100)), 0);
  std::vector<std::uint8_t> strip(256 * 256);
  TIFFSetErrorHandler(nullptr);
  EXPECT_EQ(TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())), -1);
  TIFFClose(tif);
}

TEST(SourceFile, OpeningAMissingFileFails) {
  test::TempDir dir;
  SourceFile file;
  EXPECT_FALSE(file.open(dir.file("missing.tif")));
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.open_tiff("missing.tif", "rm", nullptr), nullptr);
}

}  // namespace
}  // namespace tessconv::tiffio
