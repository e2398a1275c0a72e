/*
 * Checks the -sf splitting, the three SourceWalk modes and the path helpers against real temporary
 * folders, temporary list files and a fake platform. The fixture shares one Config, the current
 * platform and one Reporter whose console and warnings streams are kept in memory; each test fills
 * the Config, then walks it through walk(), which builds a fresh SourceWalk each time, or through
 * its own SourceWalk when it must call next() after the end or use another platform. Console,
 * warnings and log text are compared byte for byte, so these tests pin the exact wording of every
 * message.
 */
#include "convert/source_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "convert/source_list_file.h"
#include "platform/fake_platform.h"
#include "support/memory_stream.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

class SourceFiles : public ::testing::Test {
 protected:
  // Every path a new walk over `config_` hands out, until it says there is no more.
  std::vector<std::string> walk() {
    // A new walk on each call, so calling it twice shows that one walk does not share its position
    // with an earlier one.
    SourceWalk sources(config_, os_, reporter_);
    std::vector<std::string> paths;
    while (sources.next()) paths.push_back(sources.current_path());
    return paths;
  }

  // Fills source_names with the same splitter the run uses, so list tests see its cuts and caps.
  void list(const std::string& text) {
    config_.source_mode = SourceMode::name_list;
    config_.source_names = split_source_list(text);
  }

  // The real platform lists real folders; a test that needs exact folder contents uses a
  // FakePlatform instead.
  platform::Platform& os_ = platform::current();
  Config config_;
  test::MemoryStream console_;
  test::MemoryStream warnings_;
  // Console first, warnings second: the invalid-folder and too-long messages go to console_, the
  // not-TIFF and list-file warnings to warnings_.
  Reporter reporter_{console_.file(), warnings_.file()};
};

TEST_F(SourceFiles, SplitsTheListAtSlashesAndDropsEmptyItems) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;
  };
  // A leading, doubled or trailing "/" gives no entry; spaces, backslashes, double dots and
  // repeated names are kept as written. Under 128 items the count must equal the number of
  // entries.
  const Case cases[] = {
      {"a.tif//b.tif/", {"a.tif", "b.tif"}},
      {"/", {}},
      {"", {}},
      {"/x.tif", {"x.tif"}},
      {" a .tif/c:\\d.tif/e..tif", {" a .tif", "c:\\d.tif", "e..tif"}},
      {"a.tif/a.tif", {"a.tif", "a.tif"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_source_list(c.text), c.entries) << c.text;
    EXPECT_EQ(count_source_items(c.text), static_cast<int>(c.entries.size())) << c.text;
  }
}

TEST_F(SourceFiles, CutsLongItemsAndKeepsAtMost128Entries) {
  const std::string long_name(600, 'n');
  // The 600-byte middle item is cut to 511 bytes, and "b" after it is still its own entry, not the
  // cut-off remainder.
  const std::vector<std::string> entries = split_source_list("a/" + long_name + "/b");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1], std::string(511, 'n'));
  EXPECT_EQ(entries[2], "b");

  std::string many;
  // Items 0.tif to 129.tif, each followed by "/": all 130 are counted, the first 128 kept, the
  // last of them being 127.tif.
  for (int i = 0; i < 130; ++i) many += std::to_string(i) + ".tif/";
  EXPECT_EQ(count_source_items(many), 130);
  const std::vector<std::string> kept = split_source_list(many);
  EXPECT_EQ(kept.size(), 128u);
  EXPECT_EQ(kept.back(), "127.tif");
}

TEST_F(SourceFiles, ListModeHandsOutTheEntriesAfterTheSourceFolderEveryWalk) {
  // A folder that does not exist: name-list mode only joins strings and never lists it.
  config_.source_folder = "/no/such/folder/";
  // b.jpg is handed out too, since only current_is_tiff looks at the extension, and the repeated
  // a.tif shows duplicates are kept.
  list("a.tif/b.jpg/a.tif");
  const std::vector<std::string> expected = {"/no/such/folder/a.tif", "/no/such/folder/b.jpg",
                                             "/no/such/folder/a.tif"};
  EXPECT_EQ(walk(), expected);
  EXPECT_EQ(walk(), expected);  // a second walk starts again at the first name
  // The folder is never searched in list mode, so nothing is said about it.
  EXPECT_EQ(console_.text(), "");
}

// The names of a list file (-sfl), after the source folder, with the same rules as the -sf
// list's; what the list cannot hand out is told on the warnings stream, with the list's label.
TEST_F(SourceFiles, ListFileModeHandsOutItsNamesAndTellsWhatItPassesOver) {
  test::TempDir dir;
  // The log is opened so that the too-long path's report can be checked in it at the end.
  ASSERT_TRUE(reporter_.open_log(dir.file("run.log"), LogMode::overwrite));
  // The folder is 302 bytes, so a 210-byte name makes a full path of 512 bytes, one more than
  // kSourcePathMax.
  const std::string folder = "/" + std::string(300, 'd') + "/";
  const std::string too_long(512 - folder.size(), 'b');
  struct Case {
    std::string text;
    std::vector<std::string> paths;  // after the folder
    std::vector<std::string> not_tiff;  // told as they are handed out
    std::string warning;                // told when the walk gets there, after "tessconv: "
  };
  const std::string label = "source list \"l.txt\"";
  // The first case mixes CR LF ends, a blank line, a subfolder, a dot-leading name (hidden files
  // are filtered only in folder scans) and a non-TIFF name that is handed out and then warned of.
  const Case cases[] = {
      {"a.tif\r\n\nsub/b.TIF\n.hidden.tif\nnotes.txt\n",
       {"a.tif", "sub/b.TIF", ".hidden.tif", "notes.txt"}, {"notes.txt"}, ""},
      {"a.tif\nx" + std::string(1, '\0') + ".tif\nc.tif\n", {"a.tif", "c.tif"}, {},
       label + ", line 2: passed over: it holds a NUL byte, which no file name can"},
      // A path that does not fit is reported as the folder's are, and the walk goes on.
      {too_long + "\nc.tif\n", {"c.tif"}, {}, ""},
      // Told as an empty -sf is.
      {"", {}, {}, label + " names no file; nothing converted"},
      {"\r\n\n", {}, {}, label + " names no file; nothing converted"},
  };
  config_.source_folder = folder;
  config_.source_mode = SourceMode::list_file;
  for (const Case& c : cases) {
    // A fresh stream for each case; owned is true, so the SourceListFile closes it when the last
    // shared_ptr to it is released.
    std::FILE* stream = std::tmpfile();
    std::fwrite(c.text.data(), 1, c.text.size(), stream);
    std::rewind(stream);
    config_.source_list = std::make_shared<SourceListFile>(stream, true, label);
    // Only the warnings this case writes are compared, from this offset on.
    const std::size_t warned = warnings_.text().size();
    // A new walk for each case, as the previous one is finished and a list file's names are read,
    // not kept.
    SourceWalk sources(config_, os_, reporter_);
    std::vector<std::string> paths;
    std::vector<std::string> not_tiff;
    while (sources.next()) {
      paths.push_back(sources.current_path().substr(folder.size()));
      // current_is_tiff is called for each path as it is handed out, so its warnings come in that
      // order, ahead of the list's end warning.
      if (!sources.current_is_tiff()) not_tiff.push_back(paths.back());
    }
    // The finished walk returns false again without a second warning; the comparison below would
    // show a repeated one.
    EXPECT_FALSE(sources.next());
    EXPECT_EQ(paths, c.paths) << c.text;
    EXPECT_EQ(not_tiff, c.not_tiff) << c.text;
    std::string expected;
    for (const auto& name : c.not_tiff) {
      expected += "tessconv: " + folder + name + ": passed over: not a .tif or .tiff file name\n";
    }
    if (!c.warning.empty()) expected += "tessconv: " + c.warning + "\n";
    EXPECT_EQ(warnings_.text().substr(warned), expected) << c.text;
  }
  reporter_.close_log();
  // Only the too-long report reaches the log; the list file's warnings go to the warnings stream
  // alone.
  EXPECT_EQ(test::read_file(dir.file("run.log")),
            "\nError:\nSource file path is too long, skip building it.\nSource file name: " +
                folder + too_long + "\n");
}

TEST_F(SourceFiles, FolderScanHandsOutPlainFilesSortedAndSkipsTheRest) {
  test::TempDir dir;
  // Plain files of each kind the scan keeps (no extension, non-TIFF, capitalised extensions) plus
  // a dot-leading name it must leave out.
  for (const char* name : {"g", "d.jpg", "c.tiff", "b.TIF", "a.tif", ".e.tif"})
    test::write_file(dir.file(name), "x");
  // A directory named like a TIFF, with a file inside: neither is handed out, as the scan does not
  // descend.
  ASSERT_EQ(mkdir(dir.file("f.tif").c_str(), 0700), 0);
  test::write_file(dir.file("f.tif/inner.tif"), "x");
  ASSERT_EQ(mkfifo(dir.file("h.tif").c_str(), 0600), 0);
  // The link to a.tif is handed out, so the entry the platform reports for it counts as a regular
  // file; the FIFO above does not.
  ASSERT_EQ(symlink("a.tif", dir.file("link.tif").c_str()), 0);

  config_.source_folder = dir.path() + "/";
  const std::string f = config_.source_folder;
  SourceWalk sources(config_, os_, reporter_);
  std::vector<std::string> paths;
  while (sources.next()) paths.push_back(sources.current_path());
  EXPECT_EQ(console_.text(), "");
  // In name order, non-TIFF files included; the hidden entry, the directory and the FIFO are gone
  // without a message.
  EXPECT_EQ(paths, (std::vector<std::string>{f + "a.tif", f + "b.TIF", f + "c.tiff", f + "d.jpg",
                                             f + "g", f + "link.tif"}));
  std::vector<std::string> tiffs;
  for (const auto& p : paths)
    if (has_tiff_extension(p)) tiffs.push_back(p);
  EXPECT_EQ(tiffs,
            (std::vector<std::string>{f + "a.tif", f + "b.TIF", f + "c.tiff", f + "link.tif"}));
  // Once exhausted a walk stays exhausted.
  EXPECT_FALSE(sources.next());
}

TEST_F(SourceFiles, EmptyFolderYieldsNothingWithoutAMessage) {
  test::TempDir dir;
  config_.source_folder = dir.path() + "/";
  // A readable folder with no entries is not the invalid-folder case: no console text.
  EXPECT_TRUE(walk().empty());
  EXPECT_EQ(console_.text(), "");
}

TEST_F(SourceFiles, MissingFolderIsReportedOnceWhateverBuildStatusSays) {
  test::TempDir dir;
  test::write_file(dir.file("plain"), "x");
  // Status is hidden, yet the invalid-folder line still appears, because it is printed rather than
  // shown as status.
  reporter_.set_status_shown(false);
  std::string expected;
  // Two ways listing fails: a folder that does not exist and a path through a plain file.
  for (const std::string& folder : {dir.path() + "/missing/", dir.file("plain") + "/"}) {
    config_.source_folder = folder;
    SourceWalk sources(config_, os_, reporter_);
    EXPECT_FALSE(sources.next());
    // The second call adds nothing, as phase_ is finished after the first failure; expected grows
    // by one line per folder.
    EXPECT_FALSE(sources.next());
    expected += "\nInvalide folder name!\n";
    EXPECT_EQ(console_.text(), expected) << folder;
  }
}

TEST_F(SourceFiles, WantedEntriesAreRegularFilesThatAreNeitherHiddenNorSystem) {
  using platform::FolderEntry;
  EXPECT_TRUE(is_wanted_entry(FolderEntry{"a.tif", false, false, false, true}));
  EXPECT_TRUE(is_wanted_entry(FolderEntry{"noext", false, false, false, true}));
  // The dot entries are refused by their names, whatever their flags say.
  EXPECT_FALSE(is_wanted_entry(FolderEntry{".", false, false, true, false}));
  EXPECT_FALSE(is_wanted_entry(FolderEntry{"..", false, false, true, false}));
  EXPECT_FALSE(is_wanted_entry(FolderEntry{".e.tif", true, false, false, true}));
  EXPECT_FALSE(is_wanted_entry(FolderEntry{"sys.tif", false, true, false, true}));
  EXPECT_FALSE(is_wanted_entry(FolderEntry{"f.tif", false, false, true, false}));
  EXPECT_FALSE(is_wanted_entry(FolderEntry{"fifo.tif", false, false, false, false}));
}

TEST_F(SourceFiles, PathsThatDoNotFitArePassedOverAndReported) {
  test::TempDir dir;
  ASSERT_TRUE(reporter_.open_log(dir.file("run.log"), LogMode::overwrite));

  // The fake platform lists exactly these three entries, so the name lengths are under the test's
  // control.
  platform::FakePlatform fake;
  const std::string folder = "/" + std::string(300, 'd') + "/";
  // With the 302-byte folder, fits makes a full path of exactly 511 bytes and too_long one of 512,
  // the first length path_fits refuses.
  const std::string fits = std::string(511 - folder.size(), 'a');
  const std::string too_long = std::string(512 - folder.size(), 'b');
  // The too-long entry sits between two that fit, showing that the walk goes on past it.
  fake.folders[folder] = {{fits, false, false, false, true}, {too_long, false, false, false, true},
                          {"c.tif", false, false, false, true}};
  config_.source_folder = folder;
  const std::string report = "\nError:\nSource file path is too long, skip building it.\n"
                             "Source file name: " + folder + too_long + "\n";

  SourceWalk scan(config_, fake, reporter_);
  std::vector<std::string> paths;
  while (scan.next()) paths.push_back(scan.current_path());
  EXPECT_EQ(paths, (std::vector<std::string>{folder + fits, folder + "c.tif"}));
  // Status is shown by default, so the report reaches the console once.
  EXPECT_EQ(console_.text(), report);

  // List mode, with status hidden: the console stays quiet, the log still hears of it.
  list(fits + "/" + too_long + "/c.tif");
  reporter_.set_status_shown(false);
  // walk() uses the real platform, which list mode never asks about folders.
  EXPECT_EQ(walk(), (std::vector<std::string>{folder + fits, folder + "c.tif"}));
  EXPECT_EQ(console_.text(), report);
  reporter_.close_log();
  // The log holds the report twice, once for each walk, while the console holds it only once.
  EXPECT_EQ(test::read_file(dir.file("run.log")), report + report);
}

TEST_F(SourceFiles, ExtensionsAndFileNames) {
  struct Case {
    std::string path;
    std::string extension;
    std::string name;
    bool tiff;
  };
  const Case cases[] = {
      {"/in/scan.tif", "tif", "scan.tif", true},
      {"/in/b.TIF", "TIF", "b.TIF", true},
      {"/in/c.TiFf", "TiFf", "c.TiFf", true},
      {"/in/scan.tif.bak", "bak", "scan.tif.bak", false},
      {"/in/scan.tif ", "tif ", "scan.tif ", false},
      {"/in/d.jpg", "jpg", "d.jpg", false},
      {"/in/g", "", "g", false},
      {"/1.0/scan", "0/scan", "scan", false},  // the last dot anywhere in the path counts
      {"/in/.tif", "tif", ".tif", true},
      {"/in/x.", "", "x.", false},
      {"/in/", "", "", false},
      {"plain.tiff", "tiff", "plain.tiff", true},
      {"/in/x.tiff2", "tiff2", "x.tiff2", false},
  };
  for (const Case& c : cases) {
    // out starts non-empty to show that each helper clears it before writing.
    std::string out = "stale";
    EXPECT_TRUE(file_extension(&out, c.path)) << c.path;
    EXPECT_EQ(out, c.extension) << c.path;
    out = "stale";
    EXPECT_TRUE(file_name_part(&out, c.path, os_)) << c.path;
    EXPECT_EQ(out, c.name) << c.path;
    EXPECT_EQ(has_tiff_extension(c.path), c.tiff) << c.path;
  }
  std::string out = "stale";
  // An empty path is the one input that returns false, and out is still cleared.
  EXPECT_FALSE(file_extension(&out, ""));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(file_name_part(&out, "", os_));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(has_tiff_extension(""));
}

TEST_F(SourceFiles, FoldersEndInOneSeparator) {
  const std::pair<std::string, std::string> cases[] = {
      {"in", "in/"}, {"in/", "in/"}, {"", "/"}, {"/", "/"}, {"a b", "a b/"}};
  for (const auto& [in, out] : cases) {
    std::string path = in;
    append_backslash(path, os_);
    EXPECT_EQ(path, out) << in;
  }
}

TEST_F(SourceFiles, DestinationNames) {
  // The source's extension and capitals are kept; ".pdf" is appended, not substituted.
  EXPECT_EQ(dest_path_for_source("/out/", "/in/scan.tif", os_), "/out/scan.tif.pdf");
  EXPECT_EQ(dest_path_for_source("/out/", "/in/A.TIFF", os_), "/out/A.TIFF.pdf");
  // An -sf entry naming a subfolder: the PDF goes straight into the destination folder.
  EXPECT_EQ(dest_path_for_source("/out/", "/in/sub/a.tif", os_), "/out/a.tif.pdf");

  config_.dest_folder = "/out/";
  config_.dest_file_name = "all";
  EXPECT_EQ(combined_dest_path(config_), "/out/all");  // no ".pdf" is added
  config_.dest_file_name = "all.pdf";
  EXPECT_EQ(combined_dest_path(config_), "/out/all.pdf");

  EXPECT_TRUE(path_fits(std::string(511, 'p')));
  EXPECT_FALSE(path_fits(std::string(512, 'p')));
}

}  // namespace
}  // namespace tessconv
