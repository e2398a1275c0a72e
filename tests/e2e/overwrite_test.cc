// An existing destination under -om "0" (left alone, the build skipped) and "1" (replaced), in
// both build modes; an existing file is never replaced by nothing.
#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

const std::string kOld = "a file the user already had\n";
const std::string kSkipConsole = "\nDestination PDF file already exist,skip building it.\n";
const std::string kSkipLog = "\nDestination PDF file already exist, skip building it.\n";
const std::string kNothing = "\nNo file has been converted to PDF document!\n";
const std::string kDone = "\nBuilding complete successful!\n";

struct OverwriteCase {
  std::string name;
  std::vector<std::string> args;
  bool source_loads;       // false: the source is named .tif but is no image
  std::string existing;    // destination file that exists before the run
  bool replaced;           // the existing file becomes the new PDF
  std::string console_tail;  // what the console ends with
  // The log between the opening and the closing rows of hyphens; <src> and <out> stand for the
  // source and destination folders.
  std::string log_middle;
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class Overwrite : public ConverterTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, ExistingDestination) {
  const OverwriteCase& c = GetParam();
  if (c.source_loads) {
    ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  } else {
    write_file(in("a.tif"), "no image in here");
  }
  write_file(dest(c.existing), kOld);
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-logf", log_path});
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = run(args);
  ASSERT_EQ(r.exit_status, 0);

  ASSERT_GE(r.out.size(), c.console_tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - c.console_tail.size()), c.console_tail) << r.out;
  EXPECT_EQ(r.out.find(kSkipLog), std::string::npos);
  std::string middle = c.log_middle;
  for (const auto& [mark, folder] : {std::pair{"<src>", src}, std::pair{"<out>", out}}) {
    for (std::size_t at; (at = middle.find(mark)) != std::string::npos;) {
      middle.replace(at, std::string(mark).size(), folder + "/");
    }
  }
  const std::string rows = std::string(74, '-');
  EXPECT_EQ(mask_stamps(read_file(log_path)), "\nBuilding Start: <stamp>\n" + rows + "\n" +
                                                  middle + rows +
                                                  "\nBuilding Finished: <stamp>\n");
  EXPECT_EQ(list_dir(out), std::vector<std::string>{c.existing});
  if (c.replaced) {
    EXPECT_EQ(qpdf_check(dest(c.existing)).exit_code, 0);
    EXPECT_EQ(read_pdf(dest(c.existing)).pages.size(), 1u);
  } else {
    EXPECT_EQ(read_file(dest(c.existing)), kOld);
  }
}

std::string record(const std::string& ok_or_skipped) {
  return "\t" + ok_or_skipped + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Overwrite,
    ::testing::Values(
        OverwriteCase{"one_per_source_skip", {}, true, "a.tif.pdf", false,
                      kSkipConsole + kNothing, kSkipLog + kNothing},
        OverwriteCase{"one_per_source_overwrite", {"-om", "1"}, true, "a.tif.pdf", true,
                      "Total File(s) Converted: 1\r" + kDone,
                      "<src>a.tif\t<out>a.tif.pdf" + record("Build_Ok") +
                          "\nTotal File(s) Converted: 1\n"},
        OverwriteCase{"combined_skip", {"-bm", "1", "-df", "all.pdf"}, true, "all.pdf", false,
                      kSkipConsole + kNothing, kSkipLog + kNothing},
        OverwriteCase{"combined_overwrite", {"-bm", "1", "-df", "all.pdf", "-om", "1"}, true,
                      "all.pdf", true, "Total File(s) Converted: 1\r" + kDone,
                      "<src>a.tif\t<out>all.pdf" + record("Build_Ok") +
                          "\nTotal File(s) Converted: 1\n"},
        // Nothing to put in its place: the user's file stays.
        OverwriteCase{"one_per_source_overwrite_with_nothing", {"-om", "1"}, false, "a.tif.pdf",
                      false, "Total File(s) Converted: 0\r" + kNothing,
                      "<src>a.tif\t<out>a.tif.pdf" +
                          record("Skipped (Unsurpported File Type)") + kNothing},
        OverwriteCase{"combined_overwrite_with_nothing",
                      {"-bm", "1", "-df", "all.pdf", "-om", "1"}, false, "all.pdf", false,
                      "Total File(s) Converted: 0\r" + kNothing,
                      "<src>a.tif\t<out>all.pdf" + record("Skipped (Unsurpported File Type)") +
                          "\nTotal File(s) Converted: 0\n" + kNothing}),
    [](const auto& param_info) { return param_info.param.name; });

// Skipping one destination does not stop the run: the next source is converted.
TEST_F(ConverterTest, SkippedDestinationDoesNotStopTheRun) {
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  ASSERT_TRUE(write_sized_tiff(in("c.tif"), {{50, 60}}));
  write_file(dest("a.tif.pdf"), kOld);
  const RunResult r = run(with_folders({}));
  EXPECT_EQ(r.out, std::string(kBanner) + "\nBuilding...\n" + kSkipConsole +
                       progress_line(0, "100%") + progress_line(0, "100%") + status_line(1) +
                       kDone);
  EXPECT_EQ(read_file(dest("a.tif.pdf")), kOld);
  EXPECT_EQ(list_dir(out), (std::vector<std::string>{"a.tif.pdf", "c.tif.pdf"}));
  EXPECT_EQ(qpdf_check(dest("c.tif.pdf")).exit_code, 0);
}

// A destination name as long as the file system allows (255 bytes) is written like any other.
TEST_F(ConverterTest, TheLongestDestinationNameIsWritten) {
  const std::string source = std::string(247, 's') + ".tif";  // its PDF's name: 255 bytes
  ASSERT_TRUE(write_sized_tiff(in(source), {{30, 40}}));
  const RunResult r = run(with_folders({}));
  EXPECT_EQ(r.out.find("open failed"), std::string::npos) << r.out;
  EXPECT_EQ(list_dir(out), std::vector<std::string>{source + ".pdf"});
  EXPECT_EQ(qpdf_check(dest(source + ".pdf")).exit_code, 0);
}

}  // namespace
}  // namespace tessconv::test
