// An existing destination under -om "0" (left alone, the build skipped) and "1" (replaced), in
// both build modes; an existing file is never replaced by nothing.
#include "e2e/converter_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

// A replaced PDF keeps what the old one allowed whom: its permission bits, and, in a run of the
// superuser, its owner and group.
TEST_F(ConverterTest, AReplacedPdfKeepsItsModeAndOwner) {
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  const bool superuser = geteuid() == 0;
  struct Case {
    std::vector<std::string> args;
    std::string name;
    mode_t mode;
  };
  const Case cases[] = {
      {{}, "a.tif.pdf", 0640},
      {{}, "a.tif.pdf", 0600},
      {{"-bm", "1", "-df", "all.pdf"}, "all.pdf", 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << std::oct << c.mode);
    write_file(dest(c.name), kOld);
    ASSERT_EQ(chmod(dest(c.name).c_str(), c.mode), 0);
    if (superuser) {
      ASSERT_EQ(chown(dest(c.name).c_str(), 4321, 4322), 0);
    }
    std::vector<std::string> args = with_folders({"-om", "1"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_pdf(dest(c.name)).pages.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(dest(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (superuser) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(list_dir(out), std::vector<std::string>{c.name});
    std::remove(dest(c.name).c_str());
  }
}

// A destination that is a symbolic link is written through, as writing to the name would: the
// file the link leads to receives the PDF (made, or replaced keeping its mode), the link stays,
// and no temporary file is left in either folder. A link to a file that exists is an existing
// destination.
struct LinkCase {
  std::string name;
  std::vector<std::string> args;
  std::string dest_name;  // the link in the destination folder
  std::string link;       // what it points to; <elsewhere> stands for that folder
  bool target_exists;     // elsewhere/real.pdf exists (mode 0640) before the run
  bool written;           // the target holds the new PDF afterwards; else it is unchanged
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkedDestination : public ConverterTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedDestination, IsWrittenThroughTheLink) {
  const LinkCase& c = GetParam();
  const std::string elsewhere = root.file("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  const std::string target = elsewhere + "/real.pdf";
  if (c.target_exists) {
    write_file(target, kOld);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  }
  std::string link = c.link;
  if (const std::size_t at = link.find("<elsewhere>"); at != std::string::npos) {
    link.replace(at, std::string("<elsewhere>").size(), elsewhere);
  }
  ASSERT_EQ(symlink(link.c_str(), dest(c.dest_name).c_str()), 0);
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));

  std::vector<std::string> args = with_folders(c.args);
  const RunResult r = run(args);
  EXPECT_EQ(r.err, "");
  if (c.written) {
    EXPECT_EQ(r.out.find("skip building"), std::string::npos) << r.out;
    EXPECT_EQ(read_pdf(target).pages.size(), 1u);
  } else {
    EXPECT_NE(r.out.find(kSkipConsole), std::string::npos) << r.out;
    EXPECT_EQ(read_file(target), kOld);
  }
  if (c.target_exists) {
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  struct stat st;
  ASSERT_EQ(lstat(dest(c.dest_name).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  char text[4096];
  const ssize_t n = readlink(dest(c.dest_name).c_str(), text, sizeof text);
  EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0), link);
  EXPECT_EQ(list_dir(elsewhere), std::vector<std::string>{"real.pdf"});
  std::vector<std::string> names = list_dir(out);
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& name) { return name[0] == '.'; }),
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedDestination,
    ::testing::Values(
        LinkCase{"relative_link_replaced", {"-om", "1"}, "a.tif.pdf", "../elsewhere/real.pdf",
                 true, true},
        LinkCase{"absolute_link_replaced_in_one_document",
                 {"-om", "1", "-bm", "1", "-df", "all.pdf"},
                 "all.pdf",
                 "<elsewhere>/real.pdf",
                 true,
                 true},
        LinkCase{"dangling_link_made_in_skip_mode", {}, "a.tif.pdf", "../elsewhere/real.pdf",
                 false, true},
        LinkCase{"link_to_an_existing_file_skipped", {}, "a.tif.pdf", "../elsewhere/real.pdf",
                 true, false}),
    [](const auto& param_info) { return param_info.param.name; });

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
