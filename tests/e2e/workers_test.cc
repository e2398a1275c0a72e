// Runs with several workers convert sources side by side, and must show nothing of it: the
// console, the warnings, the run log and every PDF are those of a run with one worker (but for
// the PDFs' /ID and dates and the log's time stamps), over the corpus, in both build modes, in
// skip and in overwrite mode, with faults met part-way.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

namespace fs = std::filesystem;

// The PDF with its identifier and dates set aside: they differ from run to run, and take the
// same number of bytes in every run, so nothing else moves.
std::string without_id_and_dates(const std::string& pdf) {
  static const std::regex id(R"(/ID \[<[0-9A-Fa-f]*><[0-9A-Fa-f]*>\])");
  static const std::regex date(R"(/(CreationDate|ModDate) \(D:[^)]*\))");
  return std::regex_replace(std::regex_replace(pdf, id, "/ID []"), date, "/$1 ()");
}

struct RunOutcome {
  std::string console;
  std::string warnings;
  std::string log;
  std::map<std::string, std::string> files;  // the destination folder's, PDFs without /ID
};

class WorkersTest : public ConverterTest {
 protected:
  void SetUp() override {
    TESSCONV_REQUIRE_CORPUS();
    // The corpus's files (of the old-style JPEG ones, two that the copier is rewritten from,
    // one cut short), and copies of a fax under names sorted among them, so that many small
    // sources follow one another.
    const fs::path corpus = corpus_dir();
    const auto take = [&](const fs::path& file) {
      fs::copy_file(file, fs::path(src) / file.filename());
    };
    for (const auto& entry : fs::directory_iterator(corpus / "real")) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".tif" || ext == ".tiff") take(entry.path());
    }
    take(corpus / "ojpeg" / "ojpeg-layouts-4p.tif");
    take(corpus / "ojpeg" / "ojpeg-truncated-3p.tif");
    for (int k = 0; k < 12; ++k) {
      fs::copy_file(corpus / "real" / "hopper_g4.tif",
                    fs::path(src) / ("g4-copy-" + std::to_string(k) + ".tif"));
    }
  }

  // One run with `workers` into the destination folder made afresh as every run finds it (the
  // same path each time: paths are part of what the console and the log say): a
  // PDF already there for one source (skipped or replaced), a folder under another source's
  // destination name (it cannot be created, part-way through the run), and a source listed
  // twice when `listed` names sources.
  RunOutcome run_with(const std::string& workers, const std::vector<std::string>& options) {
    const std::string dest_folder = root.file("run-out");
    fs::remove_all(dest_folder);
    fs::create_directory(dest_folder);
    write_text(dest_folder + "/hopper_lzw.tif.pdf", "a PDF of the user's");
    fs::create_directory(dest_folder + "/g4-copy-5.tif.pdf");
    const std::string log = root.file("run.log");
    std::vector<std::string> args = {"-sd", src, "-dd", dest_folder, "-logf", log,
                                     "-logm", "overwrite", "-mtif", "all", "-ps", "auto",
                                     "-workers", workers};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_status, 0);
    RunOutcome outcome{result.out, result.err, mask_stamps(read_file(log)), {}};
    for (const auto& entry : fs::directory_iterator(dest_folder)) {
      const std::string name = entry.path().filename().string();
      outcome.files[name] = entry.is_regular_file()
                                ? without_id_and_dates(read_file(entry.path().string()))
                                : "<folder>";
    }
    return outcome;
  }

  static void write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  void expect_same_as_one_worker(const std::vector<std::string>& options) {
    const RunOutcome one = run_with("1", options);
    ASSERT_GT(one.files.size(), 2u);
    for (const std::string workers : {"2", "8"}) {
      const RunOutcome many = run_with(workers, options);
      EXPECT_EQ(many.console, one.console) << workers << " workers";
      EXPECT_EQ(many.warnings, one.warnings) << workers << " workers";
      EXPECT_EQ(many.log, one.log) << workers << " workers";
      ASSERT_EQ(many.files.size(), one.files.size()) << workers << " workers";
      for (const auto& [name, bytes] : one.files) {
        const auto it = many.files.find(name);
        ASSERT_NE(it, many.files.end()) << name << " with " << workers << " workers";
        EXPECT_TRUE(it->second == bytes) << name << " differs with " << workers << " workers";
      }
    }
  }
};

TEST_F(WorkersTest, OnePdfPerSourceSkippingExistingFiles) { expect_same_as_one_worker({}); }

TEST_F(WorkersTest, OnePdfPerSourceReplacingExistingFiles) {
  expect_same_as_one_worker({"-om", "1"});
}

// A name listed twice: the second waits for the first, whose PDF it then finds (skipped) or
// replaces.
TEST_F(WorkersTest, ASourceListedTwice) {
  const std::string list =
      "hopper_g4.tif/g4-copy-1.tif/hopper_g4.tif/g4-copy-5.tif/g4-copy-2.tif";
  expect_same_as_one_worker({"-sf", list});
  expect_same_as_one_worker({"-sf", list, "-om", "1"});
  // The same names from a list file, read as the run goes.
  std::string lines = list;
  std::replace(lines.begin(), lines.end(), '/', '\n');
  write_text(root.file("list.txt"), lines + "\n");
  expect_same_as_one_worker({"-sfl", root.file("list.txt")});
}

// A list that passes over long runs of names (files beside the scans that are no TIFF files):
// each is told in its place, between the sources' own lines, whether the walk's words go out
// at once or wait for the sources before them.
TEST_F(WorkersTest, AListPassingOverManyNames) {
  std::string lines;
  int source = 0;
  int sidecar = 0;
  for (const auto& entry : fs::directory_iterator(src)) {
    lines += entry.path().filename().string() + "\n";
    // One such file beside every source, and now and then a long run of them.
    const int run = ++source % 7 == 0 ? 1500 : 1;
    for (int k = 0; k < run; ++k) lines += "sidecar-" + std::to_string(sidecar++) + ".xml\n";
  }
  write_text(root.file("list.txt"), lines);
  expect_same_as_one_worker({"-sfl", root.file("list.txt"), "-bs", "0"});
}

TEST_F(WorkersTest, EverySourceInOneDocument) {
  expect_same_as_one_worker({"-bm", "1", "-df", "all.pdf"});
}

// Status lines off: only the warnings and the log tell of the sources.
TEST_F(WorkersTest, QuietRuns) { expect_same_as_one_worker({"-bs", "0"}); }

}  // namespace
}  // namespace tessconv::test
