#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/numbered_name.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace tessconv::platform {
namespace {

using test::TempDir;

TEST(PosixPlatform, ListsFolderSortedAndMarksWhatIsNoRegularFile) {
  TempDir dir;
  test::write_file(dir.file("b.TIF"), "x");
  test::write_file(dir.file("a.tif"), "x");
  test::write_file(dir.file(".e.tif"), "x");
  mkdir(dir.file("f.tif").c_str(), 0700);
  mkfifo(dir.file("fifo").c_str(), 0600);
  symlink("missing-target", dir.file("dangling").c_str());

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(current().list_folder(dir.path() + "/", &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".e.tif", "a.tif", "b.TIF", "dangling", "f.tif", "fifo"}));
  EXPECT_TRUE(entries[0].hidden);
  EXPECT_TRUE(entries[1].regular);
  EXPECT_FALSE(entries[3].regular);  // dangling link
  EXPECT_TRUE(entries[4].directory);
  EXPECT_FALSE(entries[5].regular);  // FIFO
}

TEST(PosixPlatform, OnlyRegularFilesAfterLinksAreRegular) {
  TempDir dir;
  test::write_file(dir.file("a.tif"), "x");
  symlink(dir.file("a.tif").c_str(), dir.file("link.tif").c_str());
  mkdir(dir.file("folder.tif").c_str(), 0700);
  mkfifo(dir.file("fifo.tif").c_str(), 0600);
  symlink("missing-target", dir.file("dangling.tif").c_str());
  symlink("/dev/null", dir.file("device.tif").c_str());

  // What is no regular file says why in errno: the system's reason when the name cannot be
  // looked at, 0 when it names something else.
  struct Case {
    const char* name;
    bool regular;
    int why;
  };
  const Case cases[] = {
      {"a.tif", true, 0},          {"link.tif", true, 0},           {"folder.tif", false, 0},
      {"fifo.tif", false, 0},      {"dangling.tif", false, ENOENT}, {"device.tif", false, 0},
      {"missing.tif", false, ENOENT},
  };
  for (const Case& c : cases) {
    errno = -1;
    EXPECT_EQ(current().is_regular_file(dir.file(c.name)), c.regular) << c.name;
    if (!c.regular) {
      EXPECT_EQ(errno, c.why) << c.name;
    }
    FileStamp stamp;
    errno = -1;
    EXPECT_EQ(current().regular_file_stamp(dir.file(c.name), &stamp), c.regular) << c.name;
    if (!c.regular) {
      EXPECT_EQ(errno, c.why) << c.name;
    }
  }
}

// Every append lands at the end of the file as it is then, whoever else has written there: two
// handles on one file (two runs sharing a run log) never write over each other.
TEST(PosixPlatform, AppendsLandWholeAtTheEndOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("run.log");
  AppendFile first;
  AppendFile second;
  ASSERT_TRUE(first.open(path, false));  // created
  ASSERT_TRUE(second.open(path, false));
  EXPECT_TRUE(first.append("one\n"));
  EXPECT_TRUE(second.append("two\n"));
  EXPECT_TRUE(first.append(std::string(100000, 'x') + "\n"));
  EXPECT_TRUE(second.append(""));
  EXPECT_TRUE(second.append("three\n"));
  EXPECT_EQ(test::read_file(path), "one\ntwo\n" + std::string(100000, 'x') + "\nthree\n");
  second.close();

  ASSERT_TRUE(first.open(path, true));  // emptied, and closed before
  EXPECT_TRUE(first.append("four\n"));
  EXPECT_EQ(test::read_file(path), "four\n");
  ASSERT_TRUE(second.open(path, false));  // kept
  EXPECT_TRUE(second.append("five\n"));
  EXPECT_EQ(test::read_file(path), "four\nfive\n");
  second.close();
  EXPECT_FALSE(second.append("lost\n"));

  EXPECT_FALSE(second.open(dir.path(), false));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(second.open(dir.file("missing/run.log"), false));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(second.is_open());
}

TEST(PosixPlatform, MissingFolderCannotBeListedButAnEmptyOneCan) {
  TempDir dir;
  std::vector<FolderEntry> entries;
  EXPECT_TRUE(current().list_folder(dir.path() + "/", &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(current().list_folder(dir.path() + "/missing/", &entries));
}

TEST(PosixPlatform, UniqueFileNeverTakesAnExistingName) {
  TempDir dir;
  test::write_file(dir.file("scan.tif"), "keep");
  std::string path;
  ASSERT_TRUE(current().create_unique_file(dir.path() + "/", "scan.tif", &path));
  EXPECT_EQ(path, dir.file("scan-1.tif"));
  EXPECT_EQ(test::read_file(dir.file("scan.tif")), "keep");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The names a new file takes when its own is taken: the number before the last extension.
TEST(NumberedName, NumberGoesBeforeTheExtension) {
  struct Case {
    const char* name;
    int n;
    const char* want;
  };
  const Case cases[] = {
      {"scan.tif", 0, "scan.tif"},   {"scan.tif", 1, "scan-1.tif"},
      {"a.b.tif", 12, "a.b-12.tif"}, {"notes", 2, "notes-2"},
      {".profile", 1, ".profile-1"}, {"scan.", 3, "scan-3."},
  };
  for (const Case& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.want) << c.name << " " << c.n;
}

TEST(PosixPlatform, AppDataFolderFollowsXdgDataHome) {
  TempDir dir;
  const std::string want = dir.path() + "/deep/data";
  setenv("XDG_DATA_HOME", want.c_str(), 1);
  std::string got;
  ASSERT_TRUE(current().app_data_folder(&got));
  EXPECT_EQ(got, want);
  struct stat st;
  ASSERT_EQ(stat(want.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  unsetenv("XDG_DATA_HOME");
}

TEST(PosixPlatform, TemporaryFileIsHiddenBesideTheDestinationAndReplacesIt) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  test::write_file(dest, "old");
  std::string temp;
  std::FILE* f = current().create_temp_file(dest, &temp);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(temp.rfind(dir.path() + "/" + kTempFilePrefix, 0), 0u);
  std::fputs("new", f);
  EXPECT_TRUE(current().flush_to_disk(f));
  std::fclose(f);
  ASSERT_TRUE(current().replace_file(temp, dest));
  current().forget_temp_file(temp);
  EXPECT_EQ(test::read_file(dest), "new");
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"out.pdf"});
}

// A destination whose name is as long as a file name may be (255 bytes here, about 85 CJK
// characters in UTF-8) still gets its temporary file: the temporary name does not grow with it.
TEST(PosixPlatform, TemporaryFileForTheLongestDestinationName) {
  TempDir dir;
  const std::string longest(255, 'n');
  for (const std::string& name : {longest, longest.substr(0, 244), std::string("a.pdf")}) {
    SCOPED_TRACE(name.size());
    std::string temp;
    std::FILE* f = current().create_temp_file(dir.file(name), &temp);
    ASSERT_NE(f, nullptr) << std::strerror(errno);
    std::fclose(f);
    EXPECT_EQ(temp.size(), dir.path().size() + 1 + std::strlen(kTempFilePrefix) + 6);
    ASSERT_TRUE(current().replace_file(temp, dir.file(name)));
    EXPECT_TRUE(test::file_exists(dir.file(name)));
  }
}

// A process interrupted by a signal removes the temporary files it still holds (a document
// being written, a TIFF copy), and none that it has finished or deleted, even when another file
// has taken a deleted one's name since.
class InterruptCleanup : public ::testing::TestWithParam<int> {};

TEST_P(InterruptCleanup, RemovesTheTemporaryFilesStillHeld) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Platform& os = current();
    std::string writing;
    std::string finished;
    std::string copy;
    std::string deleted;
    std::FILE* open_doc = os.create_temp_file(folder + "open.pdf", &writing);
    std::FILE* done_doc = os.create_temp_file(folder + "done.pdf", &finished);
    if (open_doc == nullptr || done_doc == nullptr) _exit(2);
    std::fclose(done_doc);
    if (!os.replace_file(finished, folder + "done.pdf")) _exit(3);
    if (!os.create_unique_file(folder, "copy.tif", &copy)) _exit(4);
    if (!os.create_unique_file(folder, "gone.tif", &deleted) || !os.delete_file(deleted)) _exit(5);
    test::write_file(deleted, "another process's file");
    raise(GetParam());
    _exit(6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"done.pdf", "gone.tif"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptCleanup, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

}  // namespace
}  // namespace tessconv::platform
