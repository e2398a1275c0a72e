#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>
#include <sched.h>

#include "platform/numbered_name.h"
#include "platform/platform.h"
#include "support/fault_fixtures.h"
#include "support/test_support.h"

namespace tessconv::platform {

// The move without replacing that file systems without such a rename get (platform_posix.cc).
Platform::MoveOutcome move_by_link(const std::string& from, const std::string& to);

namespace {

using test::TempDir;

// A run pinned to some processors (taskset, a scheduler's cpuset) counts only those: a job
// given one processor of a large machine starts one worker, not one a core of the machine.
TEST(PosixPlatform, UsableProcessorsFollowTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = usable_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_GE(usable_processors(), 1u);
  EXPECT_LE(usable_processors(), static_cast<unsigned>(CPU_COUNT(&all)));
}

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
  EXPECT_EQ(errno, ENOENT);  // the reason a caller reports
  test::write_file(dir.file("file"), "not a folder");
  EXPECT_FALSE(current().list_folder(dir.file("file") + "/", &entries));
  EXPECT_EQ(errno, ENOTDIR);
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
  // The folder goes with the file: no later test's process inherits it as held.
  current().forget_temp_file(path);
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

// A finished file written in skip mode takes its name only while nothing else has it: what has
// the name (another run's PDF, a link, a folder) stays as it was, and so does the finished file,
// for its writer to remove. Both ways of moving give the same: the rename that refuses to
// replace, and the one through a hard link for file systems without it.
TEST(PosixPlatform, MovingWithoutReplacingLeavesWhatHasTheName) {
  using Move = Platform::MoveOutcome;
  enum class There { nothing, file, dangling_link, folder };
  struct Case {
    const char* name;
    There there;
    Move want;
  };
  const Case cases[] = {
      {"free name", There::nothing, Move::moved},
      {"another run's file", There::file, Move::name_taken},
      {"a dangling link", There::dangling_link, Move::name_taken},
      {"a folder", There::folder, Move::name_taken},
  };
  struct Mover {
    const char* name;
    Move (*move)(const std::string&, const std::string&);
  };
  const Mover movers[] = {
      {"rename", [](const std::string& from, const std::string& to) {
         return current().move_file_if_absent(from, to);
       }},
      {"hard link", move_by_link},
  };
  for (const Mover& mover : movers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mover.name) + ", " + c.name);
      TempDir dir;
      const std::string dest = dir.file("out.pdf");
      if (c.there == There::file) test::write_file(dest, "theirs");
      if (c.there == There::dangling_link) {
        ASSERT_EQ(symlink("missing.pdf", dest.c_str()), 0);
      }
      if (c.there == There::folder) {
        ASSERT_EQ(mkdir(dest.c_str(), 0700), 0);
      }
      std::string temp;
      std::FILE* f = current().create_temp_file(dest, &temp);
      ASSERT_NE(f, nullptr);
      std::fputs("ours", f);
      std::fclose(f);

      EXPECT_EQ(mover.move(temp, dest), c.want);
      current().forget_temp_file(temp);
      struct stat st;
      ASSERT_EQ(lstat(dest.c_str(), &st), 0);
      if (c.want == Move::moved) {
        EXPECT_EQ(test::read_file(dest), "ours");
        EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"out.pdf"});
      } else {
        EXPECT_EQ(test::read_file(temp), "ours");
        EXPECT_EQ(test::list_dir(dir.path()).size(), 2u);
        switch (c.there) {
          case There::file:
            EXPECT_EQ(test::read_file(dest), "theirs");
            break;
          case There::dangling_link:
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            break;
          case There::folder:
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            break;
          case There::nothing:
            break;
        }
        current().delete_file(temp);
      }
    }
  }
}

// The file that replaces another keeps what the other allowed whom: its permission bits, and
// its owner and group where the process may give them (the superuser may give any).
TEST(PosixPlatform, AReplacingFileKeepsTheModeAndOwnerOfTheReplacedOne) {
  const bool superuser = geteuid() == 0;
  struct Case {
    mode_t mode;
    bool other_owner;  // the replaced file belongs to another user and group (superuser only)
  };
  const Case cases[] = {{0640, false}, {0600, false}, {0444, false}, {0755, false},
                        {0604, true}};
  for (const Case& c : cases) {
    if (c.other_owner && !superuser) continue;
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.other_owner ? " other owner" : ""));
    TempDir dir;
    const std::string dest = dir.file("out.pdf");
    test::write_file(dest, "old");
    ASSERT_EQ(chmod(dest.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(chown(dest.c_str(), 4321, 4322), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(dest.c_str(), &before), 0);
    std::string temp;
    std::FILE* f = current().create_temp_file(dest, &temp);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    ASSERT_TRUE(current().replace_file(temp, dest));
    struct stat after;
    ASSERT_EQ(stat(dest.c_str(), &after), 0);
    EXPECT_EQ(test::read_file(dest), "new");
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
}

// Where writing to a name lands: the name itself, or the file its links lead to, existing or
// not; links that go round in a loop lead nowhere.
TEST(PosixPlatform, LinkTargetFollowsTheLinksOfTheLastName) {
  TempDir dir;
  const std::string d = dir.path() + "/";
  mkdir((d + "sub").c_str(), 0700);
  test::write_file(d + "sub/file.pdf", "x");
  symlink("sub/file.pdf", (d + "relative").c_str());
  symlink((d + "sub/file.pdf").c_str(), (d + "absolute").c_str());
  symlink("../relative", (d + "sub/chain").c_str());
  symlink("sub/missing.pdf", (d + "dangling").c_str());
  symlink("loop-b", (d + "loop-a").c_str());
  symlink("loop-a", (d + "loop-b").c_str());
  symlink("sub", (d + "folder-link").c_str());

  struct Case {
    std::string path;
    std::string want;  // "" when no target is found
  };
  const Case cases[] = {
      {d + "sub/file.pdf", d + "sub/file.pdf"},
      {d + "missing.pdf", d + "missing.pdf"},
      {d + "relative", d + "sub/file.pdf"},
      {d + "absolute", d + "sub/file.pdf"},
      {d + "sub/chain", d + "sub/../sub/file.pdf"},
      {d + "dangling", d + "sub/missing.pdf"},
      {d + "folder-link/file.pdf", d + "folder-link/file.pdf"},  // only the last name's links
      {"relative-in-cwd", "relative-in-cwd"},
      {d + "loop-a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string target;
    errno = 0;
    const bool found = current().link_target(c.path, &target);
    EXPECT_EQ(found, !c.want.empty());
    if (found) {
      EXPECT_EQ(target, c.want);
    } else {
      EXPECT_EQ(errno, ELOOP);
    }
  }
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

struct NoticeCase {
  std::string name;
  std::string notice;
  bool document_finished;  // its temporary file moved onto its name before the interruption
  std::string err;         // what standard error receives
};
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class InterruptionNotice : public ::testing::TestWithParam<NoticeCase> {};

// The notice tells what an interruption loses, so it is written only while a temporary file is
// still held, and after the files are removed.
TEST_P(InterruptionNotice, IsWrittenWhileATemporaryFileIsHeld) {
  const NoticeCase& c = GetParam();
  TempDir dir;
  const std::string err_path = dir.file("err.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(2);
    Platform& os = current();
    set_interruption_notice("an earlier notice\n");
    set_interruption_notice(c.notice);
    std::string temp;
    std::FILE* doc = os.create_temp_file(dir.file("all.pdf"), &temp);
    if (doc == nullptr) _exit(3);
    std::fclose(doc);
    if (c.document_finished && !os.replace_file(temp, dir.file("all.pdf"))) _exit(4);
    raise(SIGTERM);
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(test::read_file(err_path), c.err);
  EXPECT_EQ(test::hidden_names(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Moments, InterruptionNotice,
    ::testing::Values(
        NoticeCase{"while_writing", "tessconv: interrupted: all.pdf not written\n", false,
                   "tessconv: interrupted: all.pdf not written\n"},
        NoticeCase{"once_finished", "tessconv: interrupted: all.pdf not written\n", true, ""},
        NoticeCase{"none_set", "", false, ""},
        NoticeCase{"too_long", std::string(5000, 'x') + "\n", false,
                   std::string(4094, 'x') + "\n"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::platform
