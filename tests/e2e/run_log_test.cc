// The run log of whole runs, compared with the expected text; time stamps matched by pattern.
#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>

#include "e2e/converter_fixture.h"
#include "support/background_run.h"

namespace tessconv::test {
namespace {

// Fixture whose three sources give every run the same mix: a one-page TIFF, a file holding no
// image, and a two-page TIFF, so two are built and one is skipped.
class RunLog : public ConverterTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
    write_file(in("bad.tif"), "no image in here");
    ASSERT_TRUE(write_sized_tiff(in("c.tif"), {{50, 60}, {70, 80}}));
  }

  // Builds one log line as source path, tab, destination path, tab, status; for example
  // record("a.tif", "all.pdf", true) gives in("a.tif") + "\t" + dest("all.pdf") + "\tBuild_Ok\n".
  std::string record(const std::string& source, const std::string& pdf, bool ok) const {
    return in(source) + "\t" + dest(pdf) + "\t" +
           (ok ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
  }

  // Frames one run's records between its Start and Finished lines, each paired with a row of 74
  // dashes; the overlapping-runs test counts these same rows, two per run.
  static std::string block(const std::string& middle) {
    const std::string rows(74, '-');
    return "\nBuilding Start: <stamp>\n" + rows + "\n" + middle + rows +
           "\nBuilding Finished: <stamp>\n";
  }

  std::string log_path() const { return root.file("run.log"); }
};

const std::string kSkipLog = "\nDestination PDF file already exist, skip building it.\n";
const std::string kNothing = "\nNo file has been converted to PDF document!\n";

// Each source gets its own record, and bad.tif is named with a bad.tif.pdf destination although
// nothing is built for it.
TEST_F(RunLog, OnePdfPerSource) {
  run(with_folders({"-logf", log_path()}));
  EXPECT_EQ(mask_stamps(read_file(log_path())),
            block(record("a.tif", "a.tif.pdf", true) + record("bad.tif", "bad.tif.pdf", false) +
                  record("c.tif", "c.tif.pdf", true) + "\nTotal File(s) Converted: 2\n"));
}

TEST_F(RunLog, CombinedDocument) {
  const RunResult r = run(with_folders({"-bm", "1", "-df", "all.pdf", "-logf", log_path()}));
  EXPECT_EQ(mask_stamps(read_file(log_path())),
            block(record("a.tif", "all.pdf", true) + record("bad.tif", "all.pdf", false) +
                  record("c.tif", "all.pdf", true) + "\nTotal File(s) Converted: 2\n"));
  // 12 is the length of "Building...\n", so the console must open with the banner followed
  // directly by that line.
  EXPECT_EQ(r.out.substr(0, std::string(kBanner).size() + 12),
            std::string(kBanner) + "Building...\n");
}

// Two runs appending to one log: two framed blocks; the second run finds its destinations.
TEST_F(RunLog, AppendTwice) {
  // The second run finds a.tif.pdf and c.tif.pdf already built, so their records become skip
  // lines, bad.tif is still logged as skipped, and the total line gives way to kNothing.
  const std::string first_block =
      block(record("a.tif", "a.tif.pdf", true) + record("bad.tif", "bad.tif.pdf", false) +
            record("c.tif", "c.tif.pdf", true) + "\nTotal File(s) Converted: 2\n");
  const std::string second_block =
      block(kSkipLog + record("bad.tif", "bad.tif.pdf", false) + kSkipLog + kNothing);
  run(with_folders({"-logf", log_path(), "-logm", "append"}));
  // With no -logm, the run appends: the expected log holds both blocks.
  run(with_folders({"-logf", log_path()}));
  EXPECT_EQ(mask_stamps(read_file(log_path())), first_block + second_block);

  // Overwrite drops the two earlier blocks; the block written equals second_block because the
  // destinations still exist.
  run(with_folders({"-logf", log_path(), "-logm", "overwrite"}));
  EXPECT_EQ(mask_stamps(read_file(log_path())), second_block);
}

// With -bs "0" nothing but the banner reaches the console, and the log is complete.
TEST_F(RunLog, SilentRunStillLogsEverything) {
  const RunResult r = run(with_folders({"-bs", "0", "-logf", log_path()}));
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(mask_stamps(read_file(log_path())),
            block(record("a.tif", "a.tif.pdf", true) + record("bad.tif", "bad.tif.pdf", false) +
                  record("c.tif", "c.tif.pdf", true) + "\nTotal File(s) Converted: 2\n"));
}

// Runs started together (from cron, say) appending to one log: every line of the log is one
// whole record of one run, and every record of every run is there.
struct OverlappingRunsCase {
  std::string name;
  std::vector<std::string> mode;     // build mode options
  std::string pdf;                   // the destination each record names
  std::vector<std::string> summary;  // the summary's lines of each run
};
void PrintTo(const OverlappingRunsCase& c, std::ostream* os) { *os << c.name; }

class OverlappingRuns : public RunLog, public ::testing::WithParamInterface<OverlappingRunsCase> {};

TEST_P(OverlappingRuns, KeepEveryLineOfTheSharedLogWhole) {
  const OverlappingRunsCase& c = GetParam();
  constexpr int kRuns = 8;
  // Each run's list names bad.tif 128 times, so each run writes 128 records, each as a separate
  // write into the shared log.
  constexpr int kSources = 128;  // the most a -sf list holds: bad.tif each time, one record each
  std::string list;
  for (int i = 0; i < kSources; ++i) list += "bad.tif/";
  std::vector<std::string> args = with_folders({"-sf", list, "-bs", "0", "-logf", log_path()});
  args.insert(args.end(), c.mode.begin(), c.mode.end());

  std::vector<std::unique_ptr<BackgroundRun>> runs;
  for (int k = 0; k < kRuns; ++k) {
    // All eight runs start before any is waited on, so their writes to the one log overlap.
    runs.push_back(std::make_unique<BackgroundRun>(
        args, std::map<std::string, std::string>{{"XDG_DATA_HOME", app_data}}));
  }
  for (auto& r : runs) {
    ASSERT_TRUE(r->wait(120)) << "a run hung";
    ASSERT_TRUE(r->exited());
  }

  const std::string record_line = in("bad.tif") + "\t" + dest(c.pdf) + "\t" +
                                  "Skipped (Unsurpported File Type)";
  // Matches a whole stamp line with a numeric date and time, so a stamp line cut or mixed with
  // another run's text counts as broken.
  const std::regex stamp_line("Building (Start|Finished): \\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}");
  std::map<std::string, int> seen;
  std::istringstream lines(read_file(log_path()));
  std::string line;
  int broken = 0;
  std::string first_broken;
  // Whole expected lines are counted by their text, stamp lines by their prefix, and any other
  // line is broken; only the first broken line is kept for the message.
  while (std::getline(lines, line)) {
    if (line == record_line || line.empty() || line == std::string(74, '-') ||
        std::count(c.summary.begin(), c.summary.end(), line) > 0) {
      ++seen[line];
    } else if (std::regex_match(line, stamp_line)) {
      // The text before the first colon is "Building Start" or "Building Finished", whatever the
      // time.
      ++seen[line.substr(0, line.find(':'))];
    } else if (broken++ == 0) {
      first_broken = line;
    }
  }
  EXPECT_EQ(broken, 0) << "first broken line: " << first_broken;
  // Eight runs of 128 records give 1024 record lines; two dash rows per run give 16. Empty lines
  // are counted but not checked.
  EXPECT_EQ(seen[record_line], kRuns * kSources);
  EXPECT_EQ(seen["Building Start"], kRuns);
  EXPECT_EQ(seen["Building Finished"], kRuns);
  EXPECT_EQ(seen[std::string(74, '-')], 2 * kRuns);
  for (const std::string& summary : c.summary) EXPECT_EQ(seen[summary], kRuns) << summary;
}

// Both modes end in the nothing-converted line; only the combined document also logs a total of 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, OverlappingRuns,
    ::testing::Values(OverlappingRunsCase{"one_pdf_per_source",
                                          {},
                                          "bad.tif.pdf",
                                          {"No file has been converted to PDF document!"}},
                      OverlappingRunsCase{"combined",
                                          {"-bm", "1", "-df", "all.pdf"},
                                          "all.pdf",
                                          {"Total File(s) Converted: 0",
                                           "No file has been converted to PDF document!"}}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::test
