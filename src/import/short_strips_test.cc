// Sources are read without being memory-mapped; a strip or tile whose stored bytes are fewer
// than its rows need must still be refused, never filled from whatever follows it in the file.
#include <gtest/gtest.h>

#include "import/page_import.h"
#include "support/test_support.h"
#include "support/tiffcopy_fixture.h"

namespace tessconv::pdfw {
namespace {

struct ShortChunkCase {
  std::string name;
  bool tiled;
};
void PrintTo(const ShortChunkCase& c, std::ostream* os) { *os << c.name; }

class ShortChunks : public testing::TestWithParam<ShortChunkCase> {};

TEST_P(ShortChunks, AreRefusedNotReadBeyondTheirByteCounts) {
  test::TempDir dir;
  // 16 x 32 grey in two chunks of 256 bytes (strips of 16 rows, or tiles of 16 x 16), stored as
  // 100 bytes each: read past its count, a chunk would take the next one's bytes.
  test::RawPage page;
  page.tiled = GetParam().tiled;
  page.tags = {test::raw_long(256, {16}), test::raw_long(257, {32}), test::raw_short(258, {8}),
               test::raw_short(259, {1}), test::raw_short(262, {1}), test::raw_short(277, {1})};
  if (page.tiled) {
    page.tags.push_back(test::raw_long(322, {16}));
    page.tags.push_back(test::raw_long(323, {16}));
  } else {
    page.tags.push_back(test::raw_long(278, {16}));
  }
  page.chunks = {std::vector<std::uint8_t>(100, 0x11), std::vector<std::uint8_t>(100, 0x22)};
  // A second page whose data follows, so that reading past the first page's chunks finds bytes.
  test::RawPage after = page;
  after.chunks = {std::vector<std::uint8_t>(256, 0x33), std::vector<std::uint8_t>(256, 0x44)};
  const std::string path = dir.file("short.tif");
  test::write_file(path, test::raw_tiff({page, after}));
  PdfImage image;
  std::string error;
  EXPECT_FALSE(load_tiff_page(path, 1, ImportOptions{}, &image, &error));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShortChunks,
                         testing::Values(ShortChunkCase{"strips", false},
                                         ShortChunkCase{"tiles", true}),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::pdfw
