// Every input that once made a fuzz target fail stays in fuzz/regressions/<target>/ and runs
// here, in every build: a fault aborts this test. The command-line seeds and, when the corpus is
// there, every corpus file run through the TIFF targets as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "support/test_support.h"

namespace tessconv::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
  std::string name;
  int (*run)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

const Target kCommandLine{"command_line", command_line_target};
const Target kPageCount{"page_count", page_count_target};
const Target kPageCopier{"page_copier", page_copier_target};
const Target kLoadImage{"load_image", load_image_target};
const Target kFaxReader{"fax_reader", fax_reader_target};
const Target kDeflateWalk{"deflate_walk", deflate_walk_target};

std::string target_name(const ::testing::TestParamInfo<Target>& param_info) {
  return param_info.param.name;
}

std::vector<std::string> files_under(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().filename().string()[0] != '.')
      files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void run_file(const Target& target, const std::string& path) {
  // Printed before the input runs: a fault aborts the test, and this names the input.
  std::printf("%s <- %s\n", target.name.c_str(), path.c_str());
  std::fflush(stdout);
  const std::string bytes = test::read_file(path);
  target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

class RecordedInputs : public ::testing::TestWithParam<Target> {};

TEST_P(RecordedInputs, RunClean) {
  const Target& target = GetParam();
  const fs::path fuzz_dir = TESSCONV_FUZZ_DIR;
  std::vector<std::string> inputs = files_under(fuzz_dir / "regressions" / target.name);
  for (const auto& seed : files_under(fuzz_dir / "seeds" / target.name)) inputs.push_back(seed);
  for (const auto& path : inputs) run_file(target, path);
}

INSTANTIATE_TEST_SUITE_P(Targets, RecordedInputs,
                         ::testing::Values(kCommandLine, kPageCount, kPageCopier, kLoadImage,
                                           kFaxReader, kDeflateWalk),
                         target_name);

class CorpusFiles : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusFiles, RunClean) {
  const Target& target = GetParam();
  TESSCONV_REQUIRE_CORPUS();
  const auto inputs = files_under(test::corpus_dir());
  ASSERT_FALSE(inputs.empty());
  for (const auto& path : inputs) run_file(target, path);
}

INSTANTIATE_TEST_SUITE_P(TiffTargets, CorpusFiles,
                         ::testing::Values(kPageCount, kPageCopier, kLoadImage), target_name);

}  // namespace
}  // namespace tessconv::fuzz
