/*
 * Tests the source walk and the path helpers against the globals source_list, current_source_path
 * and folder_scan, which the fixture resets before each test. Folder scans run on real temporary
 * folders holding plain files, a subfolder, a FIFO and a symlink, or on a FakePlatform listing for
 * paths too long for a real disk. Console output is captured to check what is printed, and walk
 * drains next_source_file the way a run does.
 */
#include "sources/source_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/console.h"
#include "cli/settings.h"
#include "platform/fake_platform.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class SourceFiles : public ::testing::Test {
 protected:
  // Each test starts from default settings, an empty list and an unstarted scan, since all three
  // are globals shared between tests.
  void SetUp() override {
    reset_conv_settings();
    source_list = SourceList{};
    current_source_path.clear();
    reset_source_scan();
  }
  void TearDown() override {
    // Closes any run log a test opened, so the next test starts without one.
    close_run_log();
    reset_source_scan();
  }

  // Every path next_source_file hands out, until it says there is no more.
  static std::vector<std::string> walk(int mode) {
    std::vector<std::string> paths;
    // Reset before every walk, as list walkers must; the folder scan does not read it.
    source_list.next_index = 0;
    while (next_source_file(mode) == 1) paths.push_back(current_source_path);
    return paths;
  }
};

TEST_F(SourceFiles, SplitsTheListAtSlashesAndDropsEmptyItems) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;
  };
  // The entry count also serves as the count that count_source_items must give, since none of
  // these texts reach the 128 cap; duplicate names are kept.
  const Case cases[] = {
      {"a.tif//b.tif/", {"a.tif", "b.tif"}},
      {"/", {}},
      {"", {}},
      {"/x.tif", {"x.tif"}},
      {" a .tif/c:\\d.tif/e..tif", {" a .tif", "c:\\d.tif", "e..tif"}},
      {"a.tif/a.tif", {"a.tif", "a.tif"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_source_list(c.text), static_cast<int>(c.entries.size())) << c.text;
    EXPECT_EQ(source_list.entries, c.entries) << c.text;
    EXPECT_EQ(count_source_items(c.text), static_cast<int>(c.entries.size())) << c.text;
  }
}

TEST_F(SourceFiles, CutsLongItemsAndKeepsAtMost128Entries) {
  // The 600-byte item is cut to 511 bytes, and the next item still follows it.
  const std::string long_name(600, 'n');
  ASSERT_EQ(split_source_list("a/" + long_name + "/b"), 3);
  EXPECT_EQ(source_list.entries[1], std::string(511, 'n'));
  EXPECT_EQ(source_list.entries[2], "b");

  std::string many;
  // All 130 items are counted, but only the first 128 (0.tif to 127.tif) are stored.
  for (int i = 0; i < 130; ++i) many += std::to_string(i) + ".tif/";
  EXPECT_EQ(count_source_items(many), 130);
  EXPECT_EQ(split_source_list(many), 128);
  EXPECT_EQ(source_list.entries.back(), "127.tif");
}

TEST_F(SourceFiles, ListModeHandsOutTheEntriesAfterTheSourceFolderEveryWalk) {
  // The folder does not exist, yet list mode never lists it.
  conv_settings.source_folder = "/no/such/folder/";
  split_source_list("a.tif/b.jpg/a.tif");
  const std::vector<std::string> expected = {"/no/such/folder/a.tif", "/no/such/folder/b.jpg",
                                             "/no/such/folder/a.tif"};
  CaptureStdout();
  EXPECT_EQ(walk(0), expected);
  EXPECT_EQ(walk(0), expected);  // a second walker starts again at index 0
  // The folder is never searched in list mode, so nothing is said about it.
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(SourceFiles, FolderScanHandsOutPlainFilesSortedAndSkipsTheRest) {
  // Besides plain files, the folder holds a dot file, a subfolder with a file inside, a FIFO and a
  // symlink to a.tif.
  test::TempDir dir;
  for (const char* name : {"g", "d.jpg", "c.tiff", "b.TIF", "a.tif", ".e.tif"})
    test::write_file(dir.file(name), "x");
  ASSERT_EQ(mkdir(dir.file("f.tif").c_str(), 0700), 0);
  test::write_file(dir.file("f.tif/inner.tif"), "x");
  ASSERT_EQ(mkfifo(dir.file("h.tif").c_str(), 0600), 0);
  // The link to a regular file is handed out; the FIFO, the subfolder with its inner file, and the
  // dot file are not.
  ASSERT_EQ(symlink("a.tif", dir.file("link.tif").c_str()), 0);

  conv_settings.source_folder = dir.path() + "/";
  const std::string f = conv_settings.source_folder;
  CaptureStdout();
  // Names come sorted and regardless of extension; only the has_tiff_extension filter below picks
  // out the TIFF files.
  const std::vector<std::string> paths = walk(1);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(paths, (std::vector<std::string>{f + "a.tif", f + "b.TIF", f + "c.tiff", f + "d.jpg",
                                             f + "g", f + "link.tif"}));
  std::vector<std::string> tiffs;
  for (const auto& p : paths)
    if (has_tiff_extension(p)) tiffs.push_back(p);
  EXPECT_EQ(tiffs,
            (std::vector<std::string>{f + "a.tif", f + "b.TIF", f + "c.tiff", f + "link.tif"}));
  // The scan runs once per run: once exhausted it stays exhausted.
  EXPECT_EQ(next_source_file(1), 0);
}

TEST_F(SourceFiles, EmptyFolderYieldsNothingWithoutAMessage) {
  test::TempDir dir;
  conv_settings.source_folder = dir.path() + "/";
  CaptureStdout();
  // An empty listing ends the scan without the invalid-folder message.
  EXPECT_TRUE(walk(1).empty());
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(SourceFiles, MissingFolderIsReportedOnceWhateverBuildStatusSays) {
  test::TempDir dir;
  test::write_file(dir.file("plain"), "x");
  // A missing folder and a plain file used as a folder both fail to list.
  for (const std::string& folder : {dir.path() + "/missing/", dir.file("plain") + "/"}) {
    reset_source_scan();
    conv_settings.source_folder = folder;
    // Status is hidden, yet the message still appears.
    conv_settings.show_status = "0";
    CaptureStdout();
    EXPECT_EQ(next_source_file(1), 0);
    // The second call finds the scan finished and prints nothing more.
    EXPECT_EQ(next_source_file(1), 0);
    EXPECT_EQ(GetCapturedStdout(), "\nInvalide folder name!\n") << folder;
  }
}

TEST_F(SourceFiles, WantedEntriesAreRegularFilesThatAreNeitherHiddenNorSystem) {
  using platform::FolderEntry;
  // The fields are given by position: name, hidden, system, directory, regular.
  EXPECT_EQ(is_wanted_entry(FolderEntry{"a.tif", false, false, false, true}), 1);
  EXPECT_EQ(is_wanted_entry(FolderEntry{"noext", false, false, false, true}), 1);
  EXPECT_EQ(is_wanted_entry(FolderEntry{".", false, false, true, false}), 0);
  EXPECT_EQ(is_wanted_entry(FolderEntry{"..", false, false, true, false}), 0);
  EXPECT_EQ(is_wanted_entry(FolderEntry{".e.tif", true, false, false, true}), 0);
  EXPECT_EQ(is_wanted_entry(FolderEntry{"sys.tif", false, true, false, true}), 0);
  EXPECT_EQ(is_wanted_entry(FolderEntry{"f.tif", false, false, true, false}), 0);
  // An entry that is neither a directory nor regular, as a FIFO is, is refused.
  EXPECT_EQ(is_wanted_entry(FolderEntry{"fifo.tif", false, false, false, false}), 0);
}

TEST_F(SourceFiles, PathsThatDoNotFitArePassedOverAndReported) {
  test::TempDir dir;
  conv_settings.log_file_name = dir.file("run.log");
  conv_settings.log_mode = LogMode::overwrite;
  ASSERT_EQ(open_run_log(), 1);

  // The walk below reads this fake listing, so the folder and the overlong names need not exist on
  // disk.
  platform::FakePlatform fake;
  const std::string folder = "/" + std::string(300, 'd') + "/";
  // The folder is 302 bytes long, so fits makes a path of exactly 511 bytes and too_long one of
  // 512.
  const std::string fits = std::string(511 - folder.size(), 'a');
  const std::string too_long = std::string(512 - folder.size(), 'b');
  fake.folders[folder] = {{fits, false, false, false, true}, {too_long, false, false, false, true},
                          {"c.tif", false, false, false, true}};
  conv_settings.source_folder = folder;
  const std::string report = "\nError:\nSource file path is too long, skip building it.\n"
                             "Source file name: " + folder + too_long + "\n";

  CaptureStdout();
  EXPECT_EQ(walk(1), (std::vector<std::string>{folder + fits, folder + "c.tif"}));
  // Only the 512-byte path is reported, with its full path after "Source file name:".
  EXPECT_EQ(GetCapturedStdout(), report);

  // List mode, with status hidden: the console stays quiet, the log still hears of it.
  split_source_list(fits + "/" + too_long + "/c.tif");
  conv_settings.show_status = "0";
  CaptureStdout();
  // The same entries come through the list, joined to the same folder.
  EXPECT_EQ(walk(0), (std::vector<std::string>{folder + fits, folder + "c.tif"}));
  EXPECT_EQ(GetCapturedStdout(), "");
  close_run_log();
  // The log holds two reports, one from the folder scan and one from the list walk.
  EXPECT_EQ(test::read_file(dir.file("run.log")), report + report);
}

TEST_F(SourceFiles, ExtensionsAndFileNames) {
  struct Case {
    std::string path;
    std::string extension;
    std::string name;
    int tiff;
  };
  const Case cases[] = {
      {"/in/scan.tif", "tif", "scan.tif", 1},
      {"/in/b.TIF", "TIF", "b.TIF", 1},
      {"/in/c.TiFf", "TiFf", "c.TiFf", 1},
      {"/in/scan.tif.bak", "bak", "scan.tif.bak", 0},
      {"/in/scan.tif ", "tif ", "scan.tif ", 0},
      {"/in/d.jpg", "jpg", "d.jpg", 0},
      {"/in/g", "", "g", 0},
      {"/1.0/scan", "0/scan", "scan", 0},  // the last dot anywhere in the path counts
      {"/in/.tif", "tif", ".tif", 1},
      {"/in/x.", "", "x.", 0},
      {"/in/", "", "", 0},
      {"plain.tiff", "tiff", "plain.tiff", 1},
      {"/in/x.tiff2", "tiff2", "x.tiff2", 0},
  };
  for (const Case& c : cases) {
    // Each output starts stale, which shows that the helpers clear it first.
    std::string out = "stale";
    EXPECT_EQ(file_extension(&out, c.path), 1) << c.path;
    EXPECT_EQ(out, c.extension) << c.path;
    out = "stale";
    EXPECT_EQ(file_name_part(&out, c.path), 1) << c.path;
    EXPECT_EQ(out, c.name) << c.path;
    EXPECT_EQ(has_tiff_extension(c.path), c.tiff) << c.path;
  }
  // An empty path gives 0 and an empty output from both helpers.
  std::string out = "stale";
  EXPECT_EQ(file_extension(&out, ""), 0);
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_EQ(file_name_part(&out, ""), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(has_tiff_extension(""), 0);
}

TEST_F(SourceFiles, FoldersEndInOneSeparator) {
  // The separator here is "/": a folder ending in it is left as it is, and an empty one becomes
  // "/".
  const std::pair<std::string, std::string> cases[] = {
      {"in", "in/"}, {"in/", "in/"}, {"", "/"}, {"/", "/"}, {"a b", "a b/"}};
  for (const auto& [in, out] : cases) {
    std::string path = in;
    append_backslash(path);
    EXPECT_EQ(path, out) << in;
  }
}

TEST_F(SourceFiles, DestinationNames) {
  conv_settings.dest_folder = "/out/";
  // The extension is kept and ".pdf" is added, so scan.tif becomes scan.tif.pdf.
  EXPECT_EQ(dest_path_for_source("/in/scan.tif"), "/out/scan.tif.pdf");
  EXPECT_EQ(dest_path_for_source("/in/A.TIFF"), "/out/A.TIFF.pdf");
  // An -sf entry naming a subfolder: the PDF goes straight into the destination folder.
  EXPECT_EQ(dest_path_for_source("/in/sub/a.tif"), "/out/a.tif.pdf");

  conv_settings.dest_file_name = "all";
  EXPECT_EQ(combined_dest_path(), "/out/all");  // no ".pdf" is added
  conv_settings.dest_file_name = "all.pdf";
  EXPECT_EQ(combined_dest_path(), "/out/all.pdf");

  // 511 bytes fit, 512 do not.
  EXPECT_TRUE(path_fits(std::string(511, 'p')));
  EXPECT_FALSE(path_fits(std::string(512, 'p')));
}

}  // namespace
}  // namespace tessconv
