// The run log of whole runs, compared with the expected text; time stamps matched by pattern.
#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

class RunLog : public ConverterTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
    write_file(in("bad.tif"), "no image in here");
    ASSERT_TRUE(write_sized_tiff(in("c.tif"), {{50, 60}, {70, 80}}));
  }

  std::string record(const std::string& source, const std::string& pdf, bool ok) const {
    return in(source) + "\t" + dest(pdf) + "\t" +
           (ok ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
  }

  static std::string block(const std::string& middle) {
    const std::string rows(74, '-');
    return "\nBuilding Start: <stamp>\n" + rows + "\n" + middle + rows +
           "\nBuilding Finished: <stamp>\n";
  }

  std::string log_path() const { return root.file("run.log"); }
};

const std::string kSkipLog = "\nDestination PDF file already exist, skip building it.\n";
const std::string kNothing = "\nNo file has been converted to PDF document!\n";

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
  EXPECT_EQ(r.out.substr(0, std::string(kBanner).size() + 12),
            std::string(kBanner) + "Building...\n");
}

// Two runs appending to one log: two framed blocks; the second run finds its destinations.
TEST_F(RunLog, AppendTwice) {
  const std::string first_block =
      block(record("a.tif", "a.tif.pdf", true) + record("bad.tif", "bad.tif.pdf", false) +
            record("c.tif", "c.tif.pdf", true) + "\nTotal File(s) Converted: 2\n");
  const std::string second_block =
      block(kSkipLog + record("bad.tif", "bad.tif.pdf", false) + kSkipLog + kNothing);
  run(with_folders({"-logf", log_path(), "-logm", "append"}));
  run(with_folders({"-logf", log_path()}));
  EXPECT_EQ(mask_stamps(read_file(log_path())), first_block + second_block);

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

}  // namespace
}  // namespace tessconv::test
