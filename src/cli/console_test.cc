/*
 * Tests the run log and console output against real files in a temporary folder and against
 * captured standard output. Each fixture test starts from reset settings and ends with the log
 * closed, because conv_settings and run_log are shared by every test in the process.
 */
#include "cli/console.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tessconv {
namespace {

class RunLogTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_conv_settings(); }
  // Closing here means a test that fails between opening and closing cannot leave the log open for
  // the next test.
  void TearDown() override { close_run_log(); }

  // Opens `path` in `mode`, writes the records, closes it, and returns what the file holds.
  static std::string run(const std::string& path, LogMode mode,
                         const std::vector<std::string>& records) {
    conv_settings.log_file_name = path;
    conv_settings.log_mode = mode;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a helper that returns a
    // value.
    EXPECT_EQ(open_run_log(), 1);
    for (const auto& r : records) log_write("%s", r.c_str());
    close_run_log();
    return test::read_file(path);
  }

  test::TempDir dir_;
};

TEST_F(RunLogTest, OverwriteEmptiesTheFileAndAppendKeepsItsBlocks) {
  const std::string log = dir_.file("run.log");
  // Traced: append creates "first\n", append adds "second\n" after it, overwrite leaves only
  // "third\n", and overwrite with no records leaves an empty file.
  EXPECT_EQ(run(log, LogMode::append, {"first\n"}), "first\n");  // created when missing
  EXPECT_EQ(run(log, LogMode::append, {"second\n"}), "first\nsecond\n");
  EXPECT_EQ(run(log, LogMode::overwrite, {"third\n"}), "third\n");
  EXPECT_EQ(run(log, LogMode::overwrite, {}), "");
}

TEST_F(RunLogTest, RecordsReachTheFileUnchangedWhateverStatusSays) {
  conv_settings.show_status = "0";
  // 5004 bytes, longer than the 1280-byte line buffer, so this record goes through the second,
  // full-size formatting.
  const std::string long_record = std::string(5000, 'x') + "\tend";
  const std::string log = dir_.file("run.log");
  EXPECT_EQ(run(log, LogMode::overwrite, {"a\t", "b", "\n", "100%\r\n", long_record}),
            "a\tb\n100%\r\n" + long_record);

  conv_settings.log_mode = LogMode::append;
  ASSERT_EQ(open_run_log(), 1);
  log_write("\nTotal File(s) Converted: %d\n", 12);
  // This formats to 1303 bytes, again past the line buffer, this time from a format with two
  // arguments.
  log_write("%s\t%s\t", std::string(1300, 'p').c_str(), "d");
  close_run_log();
  EXPECT_EQ(test::read_file(log), "a\tb\n100%\r\n" + long_record +
                                      "\nTotal File(s) Converted: 12\n" +
                                      std::string(1300, 'p') + "\td\t");
}

TEST_F(RunLogTest, WithoutALogNothingIsWritten) {
  EXPECT_FALSE(run_log_open());
  log_write("lost %d\n", 1);  // must be harmless
  close_run_log();
  EXPECT_FALSE(run_log_open());
}

TEST_F(RunLogTest, AnUnopenableLogPrintsItsTwoLinesWhateverStatusSays) {
  conv_settings.show_status = "0";
  const std::string missing = dir_.path() + "/missing/run.log";
  // An empty name, a file inside a folder that does not exist, and a folder itself: none of them
  // can be opened as the log.
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {missing, missing},
                                                       {dir_.path(), dir_.path()}};
  for (const auto& [name, shown] : cases) {
    conv_settings.log_file_name = name;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(open_run_log(), 0) << name;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nError:\nDestination log file open failed. (file name invalid? or file already "
              "opened?)\nDestination log file name: " + shown + "\n\n");
    EXPECT_FALSE(run_log_open());
  }
  // The failed open leaves no file behind.
  EXPECT_FALSE(test::file_exists(missing));
}

TEST(Console, ProgressLinesEndInASeparateCarriageReturnAndFollowTheStatusSetting) {
  reset_conv_settings();
  ::testing::internal::CaptureStdout();
  print_progress("Total File(s) Converted: 1");
  print_progress("50%");
  // After reset_conv_settings, -bs is "1", so both progress lines were printed, each followed by
  // its own "\r".
  EXPECT_EQ(status_shown(), 1);
  conv_settings.show_status = "0";
  EXPECT_EQ(status_shown(), 0);
  print_progress("hidden");
  console_print("%s %d%%\n", "always", 5);
  // "hidden" is absent because status is off, while console_print ignores the setting.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Total File(s) Converted: 1\r50%\ralways 5%\n");
  // Restores the defaults so later tests do not inherit show_status "0".
  reset_conv_settings();
}

}  // namespace
}  // namespace tessconv
