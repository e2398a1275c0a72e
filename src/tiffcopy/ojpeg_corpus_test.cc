// The real multi-page files with old-style JPEG pages (corpus/ojpeg, see its README), and every
// file of the corpus run through counting and extraction.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

struct OjpegFile {
  const char* name;
  int pages;
  int copied_pages;            // where the file's own content stops the copy, fewer
  std::vector<int> old_jpeg;   // 0-based pages compressed with old-style JPEG
  bool planar_message = false;
};

std::ostream& operator<<(std::ostream& os, const OjpegFile& f) { return os << f.name; }

class OjpegCorpus : public testing::TestWithParam<OjpegFile> {
 protected:
  test::TempDir dir_;
};

TEST_P(OjpegCorpus, EveryPageIsCopiedWholeAndShowsTheSourcePixels) {
  TESSCONV_REQUIRE_CORPUS();
  const OjpegFile& f = GetParam();
  const std::string source = test::corpus_dir() + "/ojpeg/" + f.name;
  const std::string copy = dir_.file("copy.tif");

  platform::Platform& os = platform::current();
  const std::optional<TiffPageCount> count = count_tiff_pages(os, source);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(count->pages, f.pages);
  EXPECT_TRUE(count->has_old_jpeg);

  testing::internal::CaptureStderr();
  PageCopier copier;
  const Extraction result = extract_tiff_pages(os, copier, source, copy, count->pages, {});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, Extraction::pages_copied);
  EXPECT_EQ(err, f.planar_message
                     ? source + ": Cannot handle different planar configuration w/ bits/sample != 8\n"
                     : "");
  ASSERT_EQ(test::tiff_directory_count(copy), f.copied_pages);
  ASSERT_EQ(test::tiff_page_count(copy), f.copied_pages);

  for (int page = 0; page < f.copied_pages; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(test::page_tag_u16(copy, page, TIFFTAG_COMPRESSION), COMPRESSION_PACKBITS);
    std::vector<std::uint32_t> from;
    std::vector<std::uint32_t> to;
    ASSERT_TRUE(test::decode_rgba_page(source, page, &from));
    ASSERT_TRUE(test::decode_rgba_page(copy, page, &to));
    EXPECT_TRUE(to == from) << "pixels differ";

    const bool old_jpeg =
        std::find(f.old_jpeg.begin(), f.old_jpeg.end(), page) != f.old_jpeg.end();
    if (old_jpeg) {
      // Whole strips keep the YCbCr data where the page decides the strips (page 1, and a
      // later page with the same strips); elsewhere the page is copied as RGB.
      const bool whole_strips = f.old_jpeg.front() == 0;
      EXPECT_EQ(test::page_tag_u16(copy, page, TIFFTAG_PHOTOMETRIC),
                whole_strips ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    } else {
      test::DecodedPage from_samples;
      test::DecodedPage to_samples;
      ASSERT_TRUE(test::decode_tiff_page(source, page, &from_samples));
      ASSERT_TRUE(test::decode_tiff_page(copy, page, &to_samples));
      EXPECT_TRUE(to_samples.samples == from_samples.samples);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OjpegCorpus,
    testing::Values(OjpegFile{"ojpeg-first-3p.tif", 3, 3, {0}},
                    OjpegFile{"ojpeg-middle-3p.tif", 3, 3, {1}},
                    // Page 4 has 16-bit separate planes after a contiguous first page.
                    OjpegFile{"ojpeg-layouts-4p.tif", 4, 3, {0}, true},
                    OjpegFile{"ojpeg-two-ojpeg-2p.tif", 2, 2, {0, 1}},
                    // Page 3 is cut off inside its pixel data.
                    OjpegFile{"ojpeg-truncated-3p.tif", 3, 2, {0}}),
    [](const testing::TestParamInfo<OjpegFile>& param) {
      std::string name = param.param.name;
      name = name.substr(0, name.find('.'));
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// Every file of the corpus, made to crash decoders among them: counted, and, with more than
// one page, extracted, without a crash, a hang or a leak (the sanitizer build checks the
// last), and never into a copy longer than its source.
TEST(CorpusSweep, EveryFileIsCountedAndMultiPageFilesExtracted) {
  TESSCONV_REQUIRE_CORPUS();
  platform::Platform& os = platform::current();
  PageCopier copier;
  test::TempDir dir;
  int files = 0;
  testing::internal::CaptureStderr();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    ++files;
    const std::optional<TiffPageCount> count = count_tiff_pages(os, path);
    if (!count) continue;
    EXPECT_GE(count->pages, 1);
    if (count->pages < 2) continue;
    const std::string copy = dir.file("copy-" + std::to_string(files) + ".tif");
    const Extraction result = extract_tiff_pages(os, copier, path, copy, count->pages, {});
    EXPECT_TRUE(result == Extraction::nothing_copied || result == Extraction::pages_copied)
        << static_cast<int>(result);
    if (result == Extraction::pages_copied) {
      EXPECT_LE(test::tiff_directory_count(copy), count->pages);
    }
  }
  testing::internal::GetCapturedStderr();
  EXPECT_GT(files, 80);
}

}  // namespace
}  // namespace tessconv
