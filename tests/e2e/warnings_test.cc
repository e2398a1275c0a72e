// Losses the console does not tell of, told on standard error: pages left out of a PDF,
// encryption asked for but not applied, and the system's reason a destination cannot be
// created. Standard output and the run log stay as they are, and -bs 0 does not silence them.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

const std::string kRows(74, '-');

// The run log of a one-run log file, time stamps masked, around `records`.
std::string log_of(const std::string& records) {
  return "\nBuilding Start: <stamp>\n" + kRows + "\n" + records + kRows +
         "\nBuilding Finished: <stamp>\n";
}

TEST_F(ConverterTest, PagesThatCannotBeLoadedAreWarnedOfWithTheirSource) {
  ASSERT_TRUE(write_sized_tiff(in("scan.tif"), {{11, 20}, {12, 20}, {13, 20}}));
  ASSERT_TRUE(break_tiff_page(in("scan.tif"), 1));
  write_file(in("junk.tif"), "not a TIFF file\n");
  const std::string log_path = root.file("run.log");
  const RunResult r =
      run(with_folders({"-mtif", "all", "-ps", "auto", "-bs", "0", "-logf", log_path}));
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kBanner);  // -bs 0 silences the console, not the warnings

  // One line per source that lost pages, in the order the sources were taken.
  const std::string junk = "tessconv: " + in("junk.tif") + ": 0 of 1 pages converted; page 1: ";
  const std::string scan = "tessconv: " + in("scan.tif") + ": 2 of 3 pages converted; page 2: ";
  const std::size_t line_end = r.err.find('\n');
  ASSERT_NE(line_end, std::string::npos) << r.err;
  const std::string first = r.err.substr(0, line_end + 1);
  const std::string second = r.err.substr(line_end + 1);
  EXPECT_EQ(first.substr(0, junk.size()), junk) << r.err;
  EXPECT_GT(first.size(), junk.size() + 1) << "the loader's reason is given";
  EXPECT_EQ(second.substr(0, scan.size()), scan) << r.err;
  EXPECT_GT(second.size(), scan.size() + 1) << "the loader's reason is given";
  EXPECT_EQ(second.find('\n'), second.size() - 1) << r.err;

  EXPECT_EQ(rounded(read_pdf(dest("scan.tif.pdf")).pages),
            (std::vector<PageSize>{{11, 20}, {13, 20}}));
  EXPECT_EQ(mask_stamps(read_file(log_path)),
            log_of(in("junk.tif") + "\t" + dest("junk.tif.pdf") +
                   "\tSkipped (Unsurpported File Type)\n" + in("scan.tif") + "\t" +
                   dest("scan.tif.pdf") + "\tBuild_Ok\n\nTotal File(s) Converted: 1\n"));
}

struct EncryptionCase {
  std::string name;
  std::vector<std::string> args;
  std::string err;
};
void PrintTo(const EncryptionCase& c, std::ostream* os) { *os << c.name; }

class UnappliedEncryption : public ConverterTest,
                            public ::testing::WithParamInterface<EncryptionCase> {};

// Told once per run, however many documents are written unencrypted.
TEST_P(UnappliedEncryption, IsWarnedOfOnceAndThePdfsAreWrittenAsBefore) {
  const EncryptionCase& c = GetParam();
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  ASSERT_TRUE(write_sized_tiff(in("b.tif"), {{30, 40}}));
  std::vector<std::string> args = with_folders({"-bs", "0"});
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = run(args);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, c.err);
  ASSERT_EQ(checked_outputs(), (std::vector<std::string>{"a.tif.pdf", "b.tif.pdf"}));
  for (const std::string name : {"a.tif.pdf", "b.tif.pdf"}) {
    const PdfFacts pdf = read_pdf(dest(name));
    ASSERT_TRUE(pdf.opened) << pdf.error;
    EXPECT_EQ(pdf.encrypted, c.err.empty() && c.args.size() > 2) << name;
  }
}

const std::string kIgnored =
    "tessconv: -up and -op need -sl 1 or -sl 2: the passwords are ignored and the PDF files are "
    "written unencrypted\n";
std::string no_owner(const std::string& level) {
  return "tessconv: -sl " + level +
         " needs an owner password (-op): the PDF files are written unencrypted\n";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnappliedEncryption,
    ::testing::Values(
        EncryptionCase{"level_1_without_owner_password", {"-sl", "1"}, no_owner("1")},
        EncryptionCase{"level_2_with_empty_owner_password", {"-sl", "2", "-op", ""},
                       no_owner("2")},
        EncryptionCase{"passwords_at_level_0", {"-sl", "0", "-up", "u", "-op", "o"}, kIgnored},
        EncryptionCase{"password_without_level", {"-op", "o"}, kIgnored},
        EncryptionCase{"applied", {"-sl", "2", "-op", "o"}, ""},
        EncryptionCase{"none_asked", {}, ""}),
    [](const auto& param_info) { return param_info.param.name; });

// Permissions do not stop root, so this runs only for other users; the reason itself is tested
// for every user with destinations that fail for root too (failures_test, document_job_test).
TEST_F(ConverterTest, ADestinationFolderWithoutWritePermissionIsWarnedOfWithTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  ASSERT_EQ(chmod(out.c_str(), 0500), 0);
  const RunResult r = run(with_folders({"-bs", "0"}));
  chmod(out.c_str(), 0700);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "tessconv: " + dest("a.tif.pdf") + ": cannot be created: Permission denied\n");
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
}

// Sources the -sf list or a list file names that give no page: the warning says why in the
// system's words where it has them. The folder scan passes over what is no TIFF file without a
// word.
struct ListedSourceCase {
  std::string name;
  std::vector<std::string> args;
  std::string err_source;  // the source the warning is about, "" for no warning
  std::string err_what;    // the rest of the warning line
  std::vector<std::string> pdfs;
  // The list file "$L" stands for in `args`, or standard input for "-sfl -".
  std::string list = "";
};
void PrintTo(const ListedSourceCase& c, std::ostream* os) { *os << c.name; }

class ListedSources : public ConverterTest,
                      public ::testing::WithParamInterface<ListedSourceCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
    write_file(in("notes.txt"), "not an image\n");
    ASSERT_EQ(mkdir(in("folder.tif").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(in("fifo.tif").c_str(), 0600), 0);
  }
};

const std::string kNoTiffName = ": passed over: not a .tif or .tiff file name";
const std::string kNoPage = ": 0 of 1 pages converted; page 1: ";

TEST_P(ListedSources, AreWarnedOfWithTheRealReason) {
  const ListedSourceCase& c = GetParam();
  std::vector<std::string> args = with_folders({"-bs", "0"});
  args.insert(args.end(), c.args.begin(), c.args.end());
  bool list_on_input = false;
  for (std::string& arg : args) {
    if (arg == "$L") {
      arg = root.file("list.txt");
      write_file(arg, c.list);
    }
    list_on_input = list_on_input || arg == "-";
  }
  const RunResult r = list_on_input ? run_reading(args, c.list) : run(args);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, c.err_source.empty() ? "" : "tessconv: " + in(c.err_source) + c.err_what + "\n");
  EXPECT_EQ(checked_outputs(), c.pdfs);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ListedSources,
    ::testing::Values(
        ListedSourceCase{"no_tiff_name", {"-sf", "notes.txt/a.tif"}, "notes.txt", kNoTiffName,
                         {"a.tif.pdf"}},
        ListedSourceCase{"no_tiff_name_in_a_combined_document",
                         {"-sf", "notes.txt/a.tif", "-bm", "1", "-df", "all.pdf"}, "notes.txt",
                         kNoTiffName, {"all.pdf"}},
        ListedSourceCase{"missing", {"-sf", "missing.tif/a.tif"}, "missing.tif",
                         kNoPage + "No such file or directory", {"a.tif.pdf"}},
        ListedSourceCase{"folder", {"-sf", "folder.tif"}, "folder.tif",
                         kNoPage + "not a regular file", {}},
        ListedSourceCase{"fifo", {"-sf", "fifo.tif"}, "fifo.tif", kNoPage + "not a regular file",
                         {}},
        ListedSourceCase{"folder_scan", {}, "", "", {"a.tif.pdf"}},
        ListedSourceCase{"no_tiff_name_in_a_list_file", {"-sfl", "$L"}, "notes.txt",
                         kNoTiffName, {"a.tif.pdf"}, "notes.txt\na.tif\n"},
        ListedSourceCase{"missing_on_standard_input", {"-sfl", "-"}, "missing.tif",
                         kNoPage + "No such file or directory", {"a.tif.pdf"},
                         "missing.tif\r\na.tif\r\n"},
        ListedSourceCase{"fifo_in_a_list_file", {"-sfl", "$L"}, "fifo.tif",
                         kNoPage + "not a regular file", {}, "fifo.tif\n"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::test
