#include "convert/reporter.h"

#include <gtest/gtest.h>

#include "support/memory_stream.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

class RunLogTest : public ::testing::Test {
 protected:
  // Opens `path` in `mode`, writes the records, closes it, and returns what the file holds.
  std::string run(const std::string& path, LogMode mode, const std::vector<std::string>& records) {
    EXPECT_TRUE(reporter_.open_log(path, mode));
    for (const auto& r : records) reporter_.log("%s", r.c_str());
    reporter_.close_log();
    return test::read_file(path);
  }

  test::TempDir dir_;
  test::MemoryStream console_;
  test::MemoryStream warnings_;
  Reporter reporter_{console_.file(), warnings_.file()};
};

TEST_F(RunLogTest, OverwriteEmptiesTheFileAndAppendKeepsItsBlocks) {
  const std::string log = dir_.file("run.log");
  EXPECT_EQ(run(log, LogMode::append, {"first\n"}), "first\n");  // created when missing
  EXPECT_EQ(run(log, LogMode::append, {"second\n"}), "first\nsecond\n");
  EXPECT_EQ(run(log, LogMode::overwrite, {"third\n"}), "third\n");
  EXPECT_EQ(run(log, LogMode::overwrite, {}), "");
  EXPECT_EQ(console_.text(), "");
}

TEST_F(RunLogTest, RecordsReachTheFileUnchangedWhateverStatusSays) {
  reporter_.set_status_shown(false);
  const std::string long_record = std::string(5000, 'x') + "\tend";
  const std::string log = dir_.file("run.log");
  EXPECT_EQ(run(log, LogMode::overwrite, {"a\t", "b", "\n", "100%\r\n", long_record}),
            "a\tb\n100%\r\n" + long_record);

  ASSERT_TRUE(reporter_.open_log(log, LogMode::append));
  reporter_.log("\nTotal File(s) Converted: %d\n", 12);
  reporter_.log("%s\t%s\t", std::string(1300, 'p').c_str(), "d");
  // Each record is in the file as soon as it is written.
  EXPECT_EQ(test::read_file(log), "a\tb\n100%\r\n" + long_record +
                                      "\nTotal File(s) Converted: 12\n" +
                                      std::string(1300, 'p') + "\td\t");
  reporter_.close_log();
}

TEST_F(RunLogTest, WithoutALogNothingIsWritten) {
  EXPECT_FALSE(reporter_.log_open());
  reporter_.log("lost %d\n", 1);  // must be harmless
  reporter_.close_log();
  EXPECT_FALSE(reporter_.log_open());
  EXPECT_EQ(console_.text(), "");
}

TEST_F(RunLogTest, AnUnopenableLogPrintsItsTwoLinesWhateverStatusSays) {
  reporter_.set_status_shown(false);
  const std::string missing = dir_.path() + "/missing/run.log";
  std::string expected;
  for (const std::string& name : {std::string(), missing, dir_.path()}) {
    EXPECT_FALSE(reporter_.open_log(name, LogMode::append)) << name;
    expected += "\nError:\nDestination log file open failed. (file name invalid? or file already "
                "opened?)\nDestination log file name: " + name + "\n\n";
    EXPECT_EQ(console_.text(), expected);
    EXPECT_FALSE(reporter_.log_open());
  }
  EXPECT_FALSE(test::file_exists(missing));
}

TEST(Console, ProgressLinesEndInASeparateCarriageReturnAndFollowTheStatusSetting) {
  test::MemoryStream console;
  test::MemoryStream warnings;
  Reporter reporter(console.file(), warnings.file());
  EXPECT_TRUE(reporter.status_shown());
  reporter.progress("Total File(s) Converted: 1");
  reporter.progress("50%");
  reporter.status("%s\n", "status");
  reporter.set_status_shown(false);
  EXPECT_FALSE(reporter.status_shown());
  reporter.progress("hidden");
  reporter.status("hidden\n");
  reporter.print("%s %d%%\n", "always", 5);
  EXPECT_EQ(console.text(), "Total File(s) Converted: 1\r50%\rstatus\nalways 5%\n");
}

// Warnings are lines of their own stream, whatever the status setting: neither the console nor
// the run log sees them.
TEST_F(RunLogTest, WarningsGoToTheirOwnStreamOnly) {
  const std::string log = dir_.file("run.log");
  ASSERT_TRUE(reporter_.open_log(log, LogMode::overwrite));
  reporter_.set_status_shown(false);
  reporter_.warn("%s: %d of %d pages converted", "a.tif", 1, 2);
  reporter_.set_status_shown(true);
  reporter_.warn("%s", std::string(2000, 'w').c_str());  // longer than the line buffer
  reporter_.close_log();
  EXPECT_EQ(warnings_.text(), "tessconv: a.tif: 1 of 2 pages converted\ntessconv: " +
                                  std::string(2000, 'w') + "\n");
  EXPECT_EQ(console_.text(), "");
  EXPECT_EQ(test::read_file(log), "");
}

// The console is flushed at every write: what was printed is there before anything else
// happens, without the stream being flushed by its reader.
TEST(Console, EveryWriteIsFlushedAtOnce) {
  test::TempDir dir;
  const std::string path = dir.file("console.txt");
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  Reporter reporter(file, file);
  reporter.print("a%d", 1);
  EXPECT_EQ(test::read_file(path), "a1");
  reporter.status("b");
  EXPECT_EQ(test::read_file(path), "a1b");
  reporter.progress("c");
  EXPECT_EQ(test::read_file(path), "a1bc\r");
  reporter.warn("d");
  EXPECT_EQ(test::read_file(path), "a1bc\rtessconv: d\n");
  std::fclose(file);
}

}  // namespace
}  // namespace tessconv

namespace tessconv {
namespace {

// A source converted ahead of its turn: nothing of it shows until the run reaches it, then all
// of it in order, with its progress lines counting on from the files converted before it.
TEST(HoldingReporter, HandsOnItsOutputInOrderAtItsTurn) {
  test::TempDir dir;
  test::MemoryStream console;
  test::MemoryStream warnings;
  Reporter run(console.file(), warnings.file());
  const std::string log = dir.file("run.log");
  ASSERT_TRUE(run.open_log(log, LogMode::overwrite));

  Reporter walk(run);
  Reporter first(run);
  Reporter second(run);
  walk.status("path too long\n");
  walk.log("walk record\n");
  walk.hand_held_to(first);
  second.files_progress(0, "\tCurrent Tiff Page(s) Converted: 50%        ");
  second.warn("second lost a page");
  second.log("second\tBuild_Ok\n");
  first.files_progress(1, "");
  first.log("first\tBuild_Ok\n");
  first.print("tiffcp: copier's own words\n");
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(warnings.text(), "");
  EXPECT_EQ(test::read_file(log), "");

  first.pass_through(4);
  EXPECT_EQ(console.text(),
            "path too long\nTotal File(s) Converted: 5\rtiffcp: copier's own words\n");
  first.files_progress(1, "\tCurrent Tiff Page(s) Converted: 100%        ");  // passed straight on
  second.pass_through(5);
  second.files_progress(1, "");
  walk.pass_through(6);
  EXPECT_EQ(console.text(),
            "path too long\nTotal File(s) Converted: 5\rtiffcp: copier's own words\n"
            "Total File(s) Converted: 5\tCurrent Tiff Page(s) Converted: 100%        \r"
            "Total File(s) Converted: 5\tCurrent Tiff Page(s) Converted: 50%        \r"
            "Total File(s) Converted: 6\r");
  EXPECT_EQ(warnings.text(), "tessconv: second lost a page\n");
  EXPECT_EQ(test::read_file(log), "walk record\nfirst\tBuild_Ok\nsecond\tBuild_Ok\n");
  run.close_log();
}

// Status off: a holding reporter keeps nothing of the console's, but the log and the warnings.
TEST(HoldingReporter, KeepsTheRunsStatusSetting) {
  test::MemoryStream console;
  test::MemoryStream warnings;
  Reporter run(console.file(), warnings.file());
  run.set_status_shown(false);
  Reporter held(run);
  held.status("Building...\n");
  held.files_progress(0, "");
  held.warn("lost");
  held.pass_through(0);
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(warnings.text(), "tessconv: lost\n");
}

}  // namespace
}  // namespace tessconv
