// Which sources become which PDF files, in which order, in both build modes, from a folder,
// from an -sf list and from a list file; runs that convert nothing; what every document is set
// up with.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <tuple>

#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

// These are the page sizes SetUp writes the sources with, compared against the rounded sizes read
// back from each PDF. kA is a.tif's page, kC1 and kC2 are c.tif's two pages in order, and kD is
// the page of sub/d.tif.
const PageSize kA{30, 40};
const PageSize kB{35, 45};
const PageSize kC1{50, 60};
const PageSize kC2{70, 80};
const PageSize kD{25, 35};

// Every test of this fixture starts from the same source folder: two TIFFs named as TIFFs, one
// TIFF under a .jpg name, a text file, and a subfolder with one more TIFF.
class BuildModeTest : public ConverterTest {
 protected:
  void SetUp() override {
    // The sizes written here must stay equal to the constants above; an ASSERT that fails in SetUp
    // ends the test before its body runs.
    ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
    // A real TIFF under a name without a TIFF extension: passed over by its name.
    ASSERT_TRUE(write_sized_tiff(in("b.jpg"), {{35, 45}}));
    ASSERT_TRUE(write_sized_tiff(in("c.tif"), {{50, 60}, {70, 80}}));
    // This file is neither an image nor under a TIFF name, and no case expects a PDF or a log
    // record for it.
    write_file(in("notes.txt"), "not an image\n");
    // In a subfolder, which a folder scan does not enter and a list may name.
    ASSERT_EQ(mkdir(in("sub").c_str(), 0700), 0);
    ASSERT_TRUE(write_sized_tiff(in("sub/d.tif"), {{25, 35}}));
  }
};

// One per-source line of the run log: the source and destination without their folders, and ok set
// for Build_Ok and cleared for the skipped status.
struct SourceRecord {
  std::string source;  // file name of the source
  std::string dest;    // file name of the destination
  bool ok;
  bool operator==(const SourceRecord&) const = default;
};

void PrintTo(const SourceRecord& r, std::ostream* os) {
  *os << r.source << " -> " << r.dest << (r.ok ? " ok" : " skipped");
}

// The per-source records of a run log, with folders stripped from the paths.
std::vector<SourceRecord> source_records(const std::string& log) {
  // The pattern is three tab-separated fields ending a line, the third being one of the two status
  // texts exactly as the log writes them. Header, stamp and total lines hold no such tab-separated
  // status, so the iterator steps over them. It is static, so it is compiled once.
  static const std::regex line(
      R"(([^\t\n]*)\t([^\t\n]*)\t(Build_Ok|Skipped \(Unsurpported File Type\))\n)");
  // Keeps what follows the last '/'. A name with no '/' gives npos, and npos + 1 wraps to 0, so
  // the whole name is kept; "/tmp/x/src/a.tif" gives "a.tif".
  auto base = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  std::vector<SourceRecord> records;
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    records.push_back({base((*it)[1]), base((*it)[2]), (*it)[3] == "Build_Ok"});
  }
  return records;
}

// One row of the table: extra arguments, every file the destination must hold with its pages'
// sizes, and the log records in the order they are written.
struct BuildModeCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::vector<PageSize>> pdfs;  // every file expected in the destination
  std::vector<SourceRecord> records;
  std::string list = "";  // the list file "$L" stands for in `args`
};
void PrintTo(const BuildModeCase& c, std::ostream* os) { *os << c.name; }

// Inherits BuildModeTest's SetUp, so every case runs against the same five source files.
class BuildModeTable : public BuildModeTest, public ::testing::WithParamInterface<BuildModeCase> {};

TEST_P(BuildModeTable, SourcesBecomeTheExpectedDocuments) {
  const BuildModeCase& c = GetParam();
  // These arguments are shared by every case; each case's own arguments are appended after them.
  // The log goes to the root folder, outside both the source and destination folders.
  std::vector<std::string> args = with_folders({"-ps", "auto", "-mtif", "all", "-logf",
                                                root.file("run.log")});
  args.insert(args.end(), c.args.begin(), c.args.end());
  // A "$L" argument is swapped for the list file's path, and that file is written with the case's
  // list before the run; cases without "$L" never create it.
  for (std::string& arg : args) {
    if (arg == "$L") {
      arg = root.file("list.txt");
      write_file(arg, c.list);
    }
  }
  const RunResult r = run(args);
  ASSERT_EQ(r.exit_status, 0);

  // c.pdfs is a std::map, so the expected names come out sorted by name, whatever order the case
  // wrote them in.
  std::vector<std::string> expected_names;
  for (const auto& [name, pages] : c.pdfs) expected_names.push_back(name);
  ASSERT_EQ(checked_outputs(), expected_names) << r.out;
  for (const auto& [name, pages] : c.pdfs) {
    // Sizes are compared page by page in order, so a combined document also shows the order its
    // sources went in; list_combined_keeps_list_order expects kC1, kC2, then kA.
    EXPECT_EQ(rounded(read_pdf(dest(name)).pages), pages) << name;
  }
  const std::string log = read_file(root.file("run.log"));
  // Records are compared in order, so the list cases expect the list's order, not the folder's.
  EXPECT_EQ(source_records(log), c.records) << log;
  // b.jpg holds a real TIFF but is passed over by its name even when -sf names it, so it appears
  // neither on standard output nor in the records.
  EXPECT_EQ(r.out.find("b.jpg"), std::string::npos);
  // A run must leave nothing behind in the application data folder.
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

// Each case's name becomes its test name through the lambda at the end. A missing source is logged
// as skipped against the destination it would have had: gone.tif.pdf when each source gets its own
// PDF, and all.pdf when they are combined.
INSTANTIATE_TEST_SUITE_P(
    Sources, BuildModeTable,
    ::testing::Values(
        BuildModeCase{"folder_one_per_source",
                      {"-bm", "0"},
                      {{"a.tif.pdf", {kA}}, {"c.tif.pdf", {kC1, kC2}}},
                      {{"a.tif", "a.tif.pdf", true}, {"c.tif", "c.tif.pdf", true}}},
        BuildModeCase{"folder_combined",
                      {"-bm", "1", "-df", "all.pdf"},
                      {{"all.pdf", {kA, kC1, kC2}}},
                      {{"a.tif", "all.pdf", true}, {"c.tif", "all.pdf", true}}},
        BuildModeCase{"list_one_per_source",
                      {"-sf", "c.tif/b.jpg/a.tif"},
                      {{"a.tif.pdf", {kA}}, {"c.tif.pdf", {kC1, kC2}}},
                      {{"c.tif", "c.tif.pdf", true}, {"a.tif", "a.tif.pdf", true}}},
        BuildModeCase{"list_combined_keeps_list_order",
                      {"-sf", "c.tif/b.jpg/a.tif", "-bm", "1", "-df", "all.pdf"},
                      {{"all.pdf", {kC1, kC2, kA}}},
                      {{"c.tif", "all.pdf", true}, {"a.tif", "all.pdf", true}}},
        BuildModeCase{"list_with_a_missing_file",
                      {"-sf", "gone.tif/a.tif"},
                      {{"a.tif.pdf", {kA}}},
                      {{"gone.tif", "gone.tif.pdf", false}, {"a.tif", "a.tif.pdf", true}}},
        BuildModeCase{"combined_with_a_missing_file",
                      {"-sf", "a.tif/gone.tif/c.tif", "-bm", "1", "-df", "all.pdf"},
                      {{"all.pdf", {kA, kC1, kC2}}},
                      {{"a.tif", "all.pdf", true},
                       {"gone.tif", "all.pdf", false},
                       {"c.tif", "all.pdf", true}}},
        // A list file holds what -sf holds, a name a line, CR LF line ends and blank lines
        // included; its names may be in subfolders, as -sf's may on Windows.
        BuildModeCase{"list_file_one_per_source",
                      {"-sfl", "$L"},
                      {{"a.tif.pdf", {kA}}, {"c.tif.pdf", {kC1, kC2}}},
                      {{"c.tif", "c.tif.pdf", true}, {"a.tif", "a.tif.pdf", true}},
                      "c.tif\r\nb.jpg\r\n\r\na.tif\r\n"},
        BuildModeCase{"list_file_combined_keeps_list_order",
                      {"-sfl", "$L", "-bm", "1", "-df", "all.pdf"},
                      {{"all.pdf", {kC1, kC2, kD, kA}}},
                      {{"c.tif", "all.pdf", true},
                       {"d.tif", "all.pdf", true},
                       {"gone.tif", "all.pdf", false},
                       {"a.tif", "all.pdf", true}},
                      "c.tif\nb.jpg\nsub/d.tif\ngone.tif\na.tif"},
        BuildModeCase{"list_file_names_in_a_subfolder",
                      {"-sfl", "$L"},
                      {{"d.tif.pdf", {kD}}, {"a.tif.pdf", {kA}}},
                      {{"d.tif", "d.tif.pdf", true}, {"a.tif", "a.tif.pdf", true}},
                      "sub/d.tif\na.tif\n"}),
    [](const auto& param_info) { return param_info.param.name; });

// -sf holds 128 names of one folder; a list file, or standard input, holds any number, converted
// in the order of the list.
TEST_F(ConverterTest, AListOfAnyLengthFromAFileOrStandardInput) {
  std::string list;
  std::vector<PageSize> pages;
  std::vector<std::string> pdfs;
  // This writes and lists 300 sources, more than -sf's 128, from scan-1299 down to scan-1000. Each
  // page is 10 + i wide, so the combined document's page order shows the list's order rather than
  // the names' order.
  for (int i = 299; i >= 0; --i) {
    const std::string name = "scan-" + std::to_string(1000 + i) + ".tif";
    ASSERT_TRUE(write_sized_tiff(in(name), {{10 + i, 20}}));
    list += name + "\n";
    pages.push_back({10.0 + i, 20});
    pdfs.push_back(name + ".pdf");
  }
  write_file(root.file("list.txt"), list);
  // First pass: the list is read from a file, and every source goes into all.pdf.
  RunResult r = run(with_folders({"-sfl", root.file("list.txt"), "-bm", "1", "-df", "all.pdf",
                                  "-ps", "auto", "-bs", "0"}));
  // Output is exactly the banner, with no progress or status lines, and standard error stays
  // empty.
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(rounded(read_pdf(dest("all.pdf")).pages), pages);
  // Removed so the destination then holds only the second pass's per-source PDFs.
  std::remove(dest("all.pdf").c_str());

  const std::string log_path = root.file("run.log");
  // Second pass: "-" reads the same list from standard input, giving one PDF per source, with a
  // log kept to check the order.
  r = run_reading(with_folders({"-sfl", "-", "-bs", "0", "-logf", log_path}), list);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "");
  // pdfs was built from scan-1299 down; sorted, it starts at scan-1000.tif.pdf, the order it is
  // compared in against list_dir.
  std::sort(pdfs.begin(), pdfs.end());
  EXPECT_EQ(list_dir(out), pdfs);
  std::vector<SourceRecord> records;
  // Rebuilt in list order, descending, so the log must follow the list and not the sorted names.
  for (int i = 299; i >= 0; --i) {
    const std::string name = "scan-" + std::to_string(1000 + i) + ".tif";
    records.push_back({name, name + ".pdf", true});
  }
  EXPECT_EQ(source_records(read_file(log_path)), records);
}

// The combined example: a.tif, b.jpg and c.tif in one document, console and log byte for byte.
TEST_F(BuildModeTest, CombinedRunPrintsAndLogsEachTiffSource) {
  const std::string log_path = root.file("run.log");
  const RunResult r = run(with_folders({"-bm", "1", "-df", "all.pdf", "-mtif", "all", "-logf",
                                        log_path}));
  // Each source prints one progress line per page copied, one more at 100% once its last page is
  // in, then the running status. a.tif's one page gives 100% twice; c.tif's two pages give 1 * 100
  // / 2 = 50%, then 100% and 100%. b.jpg adds nothing.
  EXPECT_EQ(r.out, std::string(kBanner) + "Building...\n" +
                       progress_line(0, "100%") + progress_line(0, "100%") + status_line(1) +
                       progress_line(1, "50%") + progress_line(1, "100%") +
                       progress_line(1, "100%") + status_line(2) +
                       "\nBuilding complete successful!\n");
  // mask_stamps puts "<stamp>" in place of both times, and the rules are 74 dashes. Only the two
  // TIFF sources have records, and both name all.pdf.
  EXPECT_EQ(mask_stamps(read_file(log_path)),
            "\nBuilding Start: <stamp>\n" + std::string(74, '-') + "\n" +
                in("a.tif") + "\t" + dest("all.pdf") + "\tBuild_Ok\n" +
                in("c.tif") + "\t" + dest("all.pdf") + "\tBuild_Ok\n" +
                "\nTotal File(s) Converted: 2\n" + std::string(74, '-') +
                "\nBuilding Finished: <stamp>\n");
  // Three pages: a.tif's one and c.tif's two.
  EXPECT_EQ(read_pdf(dest("all.pdf")).pages.size(), 3u);
}

// One run that converts nothing: the files put into the source folder, the arguments, and how each
// line of standard error is expected to begin.
struct NothingCase {
  std::string name;
  std::map<std::string, std::string> files;  // name -> "tiff" or literal contents
  std::vector<std::string> args;
  // How each line of standard error begins, "$S" and "$D" standing for the folders: a source
  // that lost its pages, and the one document of -bm 1 (no source's line names it).
  std::vector<std::string> err;
};
void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class NothingConverted : public ConverterTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingConverted, LeavesNoFileAndSaysSo) {
  const NothingCase& c = GetParam();
  // A "tiff" entry becomes a one-page 20 by 20 TIFF; any other value is written as the file's
  // bytes.
  for (const auto& [name, contents] : c.files) {
    if (contents == "tiff") {
      ASSERT_TRUE(write_sized_tiff(in(name), {{20, 20}}));
    } else {
      write_file(in(name), contents);
    }
  }
  std::vector<std::string> args = with_folders(c.args);
  for (std::string& arg : args) {
    // Only an argument that starts with "$S" has it replaced by the source folder; a "$S" anywhere
    // else stays as it is.
    if (arg.rfind("$S", 0) == 0) arg.replace(0, 2, src);
  }
  const RunResult r = run(args);
  ASSERT_EQ(r.exit_status, 0);
  std::vector<std::string> err_lines;
  // Splits standard error into lines; each must end in a newline, so a last line that is cut short
  // fails the test.
  for (std::size_t start = 0; start < r.err.size();) {
    const std::size_t end = r.err.find('\n', start);
    ASSERT_NE(end, std::string::npos) << r.err;
    err_lines.push_back(r.err.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(err_lines.size(), c.err.size()) << r.err;
  for (std::size_t i = 0; i < c.err.size(); ++i) {
    std::string begins = c.err[i];
    // The first "$S" and the first "$D" of each expected beginning become the source and
    // destination folders.
    for (const auto& [mark, folder] : {std::pair{"$S", src}, std::pair{"$D", out}}) {
      const std::size_t at = begins.find(mark);
      if (at != std::string::npos) begins.replace(at, 2, folder);
    }
    // Only the start of each line is compared, so whatever follows, such as the reason after "page
    // 1: ", is left unchecked.
    EXPECT_EQ(err_lines[i].substr(0, begins.size()), begins) << r.err;
  }
  const std::string summary = "\nNo file has been converted to PDF document!\n";
  ASSERT_GE(r.out.size(), summary.size());
  // The output must end with the summary, whatever came before it.
  EXPECT_EQ(r.out.substr(r.out.size() - summary.size()), summary);
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

// In unloadable_tif_combined, each of the two sources gets its own line, then all.pdf's line
// counts 2 TIFF sources. In no_tiff_name_one_per_source, standard error has no line at all.
INSTANTIATE_TEST_SUITE_P(
    Runs, NothingConverted,
    ::testing::Values(
        // No document was named, and no TIFF source was there to lose anything.
        NothingCase{"no_tiff_name_one_per_source",
                    {{"b.jpg", "tiff"}, {"notes.txt", "text"}}, {}, {}},
        NothingCase{"no_tiff_name_combined",
                    {{"b.jpg", "tiff"}, {"notes.txt", "text"}}, {"-bm", "1", "-df", "all.pdf"},
                    {"tessconv: $D/all.pdf not written: no TIFF source to convert"}},
        NothingCase{"unloadable_tif_one_per_source", {{"bad.tif", "not a TIFF at all"}}, {},
                    {"tessconv: $S/bad.tif: 0 of 1 pages converted; page 1: "}},
        NothingCase{"unloadable_tif_combined",
                    {{"bad.tif", "not a TIFF at all"}, {"worse.tif", "no TIFF either"}},
                    {"-bm", "1", "-df", "all.pdf"},
                    {"tessconv: $S/bad.tif: 0 of 1 pages converted; page 1: ",
                     "tessconv: $S/worse.tif: 0 of 1 pages converted; page 1: ",
                     "tessconv: $D/all.pdf not written: none of its 2 TIFF sources had a page "
                     "converted"}},
        NothingCase{"empty_list", {{"a.tif", "tiff"}}, {"-sf", ""},
                    {"tessconv: -sf is empty: it names no file; nothing converted"}},
        NothingCase{"empty_list_file", {{"a.tif", "tiff"}, {"list.txt", "\r\n\n"}},
                    {"-sfl", "$S/list.txt"},
                    {"tessconv: source list \"$S/list.txt\" names no file; nothing converted"}},
        NothingCase{"empty_folder_combined", {}, {"-bm", "1", "-df", "all.pdf"},
                    {"tessconv: $D/all.pdf not written: no TIFF source to convert"}}),
    [](const auto& param_info) { return param_info.param.name; });

// A source folder that cannot be read: its message, then the run's summary; no file anywhere.
// Standard error gives the system's reason.
TEST_F(ConverterTest, UnreadableSourceFolderEndsWithTheSummary) {
  const std::string missing = root.file("no-such-folder");
  write_file(root.file("a-file"), "not a folder\n");
  // Both build modes end with this text; as the two expectations below show, they differ only in
  // the newline before "Building...".
  const std::string tail = "\nInvalide folder name!\n\nNo file has been converted to PDF document!\n";
  const auto unreadable = [](const std::string& folder, const std::string& reason) {
    return "tessconv: source folder " + folder + "/ cannot be read: " + reason +
           "; nothing converted\n";
  };
  // A path that does not exist; the reason is the system's error text.
  RunResult r = run({"-sd", missing, "-dd", out});
  EXPECT_EQ(r.out, kBanner + std::string("\nBuilding...\n") + tail);
  EXPECT_EQ(r.err, unreadable(missing, "No such file or directory"));
  // A regular file given as the folder yields the other system reason.
  r = run({"-sd", root.file("a-file"), "-dd", out});
  EXPECT_EQ(r.err, unreadable(root.file("a-file"), "Not a directory"));
  r = run({"-sd", missing, "-dd", out, "-bm", "1", "-df", "all.pdf"});
  EXPECT_EQ(r.out, kBanner + std::string("Building...\n") + tail);
  // In combined mode the folder's message is followed by the one document's line, since no TIFF
  // source was found.
  EXPECT_EQ(r.err, unreadable(missing, "No such file or directory") + "tessconv: " +
                       dest("all.pdf") + " not written: no TIFF source to convert\n");
  // None of the three runs wrote anything into the destination.
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
}

// A source none of whose pages loads: its records, and the console around it, byte for byte.
TEST_F(ConverterTest, UnloadableSourceIsLoggedAsSkipped) {
  write_file(in("bad.tif"), "not a TIFF at all");
  const std::string log_path = root.file("run.log");
  const RunResult r = run(with_folders({"-logf", log_path}));
  // The console shows the source's two progress lines at 100% and a status of 0 converted before
  // the summary.
  EXPECT_EQ(r.out, std::string(kBanner) + "\nBuilding...\n" + progress_line(0, "100%") +
                       progress_line(0, "100%") + status_line(0) +
                       "\nNo file has been converted to PDF document!\n");
  // The log records the source as skipped against bad.tif.pdf, and the summary stands where the
  // total line would be.
  EXPECT_EQ(mask_stamps(read_file(log_path)),
            "\nBuilding Start: <stamp>\n" + std::string(74, '-') + "\n" + in("bad.tif") + "\t" +
                dest("bad.tif.pdf") + "\tSkipped (Unsurpported File Type)\n" +
                "\nNo file has been converted to PDF document!\n" + std::string(74, '-') +
                "\nBuilding Finished: <stamp>\n");
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
}

// One document setup: the arguments, the password to open the result with, the expected PDF
// version, the encryption revision and the information entries.
struct SetUpCase {
  std::string name;
  std::vector<std::string> args;
  std::string password;  // to open the result with
  std::string version;
  int revision;  // 0: not encrypted
  std::map<std::string, std::string> info;
};
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

class DocumentSetUp : public ConverterTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(DocumentSetUp, VersionSecurityInformationAndOpeningView) {
  const SetUpCase& c = GetParam();
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  // One source with one page, so each run must give exactly a.tif.pdf.
  ASSERT_EQ(run(with_folders(c.args)).exit_status, 0);
  ASSERT_EQ(list_dir(out), std::vector<std::string>{"a.tif.pdf"});
  // qpdf_check must pass with the case's password before the facts are read.
  const CheckResult check = qpdf_check(dest("a.tif.pdf"), c.password);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const PdfFacts pdf = read_pdf(dest("a.tif.pdf"), c.password);
  ASSERT_TRUE(pdf.opened) << pdf.error;
  EXPECT_EQ(pdf.version, c.version);
  EXPECT_EQ(pdf.encrypted, c.revision != 0);
  // The revision is checked only for encrypted results.
  if (c.revision != 0) {
    EXPECT_EQ(pdf.encryption_revision, c.revision);
  }
  // The entries the converter sets; the writer may add its own (Producer, CreationDate).
  std::map<std::string, std::string> ours;
  for (const char* key : {"Creator", "Author", "Subject", "Title", "Keywords"}) {
    if (pdf.info.count(key) != 0) ours[key] = pdf.info.at(key);
  }
  EXPECT_EQ(ours, c.info);
  // Every setup opens with a /FitV view.
  EXPECT_NE(pdf.open_action.find("/FitV"), std::string::npos) << pdf.open_action;
  EXPECT_EQ(pdf.pages.size(), 1u);
}

// The information a result holds when no -di* argument is given: the creator entry alone.
const std::map<std::string, std::string> kCreatorOnly = {{"Creator", "Tessivor (Client) v1.5"}};

// Revisions are the standard security handler's: 2 for 40-bit RC4 and 3 for 128-bit. Level 1
// without a password gives an unencrypted 1.3, and passwords without -sl give an unencrypted 1.4.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentSetUp,
    ::testing::Values(
        SetUpCase{"defaults", {}, "", "1.4", 0, kCreatorOnly},
        SetUpCase{"information",
                  {"-dit", "The title", "-dia", "An author", "-dis", "A subject", "-dik", "k1, k2"},
                  "",
                  "1.4",
                  0,
                  {{"Creator", "Tessivor (Client) v1.5"},
                   {"Title", "The title"},
                   {"Author", "An author"},
                   {"Subject", "A subject"},
                   {"Keywords", "k1, k2"}}},
        SetUpCase{"level_1_without_password_is_plain_1_3", {"-sl", "1"}, "", "1.3", 0,
                  kCreatorOnly},
        SetUpCase{"level_1_rc4_40", {"-sl", "1", "-op", "owner"}, "owner", "1.3", 2, kCreatorOnly},
        SetUpCase{"level_2_rc4_128", {"-sl", "2", "-up", "user", "-op", "owner"}, "user", "1.4",
                  3, kCreatorOnly},
        SetUpCase{"level_0_drops_passwords", {"-up", "user", "-op", "owner"}, "", "1.4", 0,
                  kCreatorOnly}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::test
