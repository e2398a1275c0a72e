// The command line as scripts see it: the bytes the binary prints for each command line.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e_support.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

using test::kBanner;
using test::run_tessconv;

// The exact usage text the binary prints after kBanner when it gets no argument, --help or one
// lone argument. It is compared byte for byte, so any change to the binary's text must be copied
// here. It does not list -sfl or -profile, although the messages below cover them.
const std::string kUsage =
    "Usage: tessconv <option <option value>>|[option <option value>]\n"
    "options:\n"
    "   <-sd>        set source directory of image files\n"
    "   [-sf]        set source image file names, separate with '/',\n"
    "                such as: \"a.tif/b.tif/c.tif\"\n"
    "   <-dd>        set directory of destination PDF files\n"
    "   <-df>        set file name for destination PDF file\n"
    "   [-bm]        0/1\n"
    "                0: convert each image file to one PDF file\n"
    "                1: convert all image files to one PDF file\n"
    "   [-bs]        0/1\n"
    "                0: don't show the building information and status\n"
    "                1: show the building information and status\n"
    "   [-om]        0/1\n"
    "                0: skip building destination PDF file if it's already exist\n"
    "                1: overwrite destination PDF file if it's already exist\n"
    "   [-ps]        default/auto\n"
    "                default: set PDF page size to default page size (A4)\n"
    "                auto: automatically adjust PDF page size to source image size\n"
    "   [-mtif]      all/\"page range\"\n"
    "                all: convert all tiff page(s) to PDF\n"
    "                \"page range\": set tiff page numbers or page range, separate\n"
    "                with comma, such as: \"2-18\" or \"2-18, 1, 1-20, 10-5\"\n"
    "   [-sl]        0/1/2\n"
    "                0: no PDF password\n"
    "                1: encrypt PDF document with 40-bit RC4\n"
    "                2: encrypt PDF document with 128-bit RC4\n"
    "   [-up]        set open password for destination PDF file\n"
    "   [-op]        set owner password for destination PDF file\n"
    "   [-prtp]      0/1\n"
    "                0: disable PDF file printing\n"
    "                1: enable PDF file printing\n"
    "   [-coep]      0/1\n"
    "                0: disable copying and extracting graphics from PDF file\n"
    "                1: enable copying and extracting graphics from PDF file\n"
    "   [-modp]      0/1\n"
    "                0: disable making any changes to PDF file\n"
    "                1: enable making changes to PDF file\n"
    "   [-comp]      0/1\n"
    "                0: disable adding or changing comments to PDF file\n"
    "                1: enable adding or changing comments to PDF file\n"
    "   [-asep]      0/1\n"
    "                0: disable inserting, deleting, or rotating pages\n"
    "                1: enable inserting, deleting, or rotating pages\n"
    "   [-filp]      0/1\n"
    "                0: disable form field filling\n"
    "                1: enable form field filling\n"
    "   [-acep]      0/1\n"
    "                0: disable extracting graphics for accessibility purposes\n"
    "                1: enable extracting graphics for accessibility purposes\n"
    "   [-hrpp]      0/1\n"
    "                0: disable high-resolution printing\n"
    "                1: enable high-resolution printing\n"
    "   [-dit]       set 'title' for destination PDF file\n"
    "   [-dia]       set 'author' for destination PDF file\n"
    "   [-dis]       set 'subject' for destination PDF file\n"
    "   [-dik]       set 'keywords' for destination PDF file\n"
    "   [-logf]      set log file name for PDF building process\n"
    "   [-logm]      overwrite/append\n"
    "                overwrite: overwrite destination log file if it's already exist\n"
    "                append: append current log information to destination log file\n";

// The messages, as scripts match them.
const std::string kSdAbsent = "Error:\nPlease set source folder.\n[Usage: -sd \"source folder\"]\n";
// Printed when -sd is given but its value is missing (it is the last argument), empty, too long,
// or names a folder that cannot be used. kSdAbsent is for a command line with no -sd at all.
const std::string kSd = "Error:\nSource folder is invalid.\n[Usage: -sd \"source folder\"]\n";
// Printed for -sf when it has no value or the value is too long: 65536 bytes, or 129 names joined
// with '/'.
const std::string kSf =
    "Error:\nSource image file name is invalid.\n[Usage: -sf \"source image file name\"]\n";
// -sfl is refused when -sf is also given, when its value is empty, and when it names a missing
// file or a folder. Both orders of -sf and -sfl give this same message.
const std::string kSfl =
    "Error:\nSource image file list is invalid.\n[Usage: -sfl \"list file\"/-]\n"
    "\"list file\" - a file naming one source image file per line\n"
    "- - the names are read from standard input\n";
// The value must be exactly "0" or "1". "2", an empty value and a missing value all give this
// text.
const std::string kBm =
    "Error:\nBuild mode is invalid.\n[Usage: -bm 0/1]\n0 - Build one image to one PDF file\n"
    "1 - Build all images to one PDF file\n";
// For a -df that is present but has no value, is empty or is too long. kDfAbsent is the one for
// -bm 1 with no -df at all.
const std::string kDf =
    "Error:\nDestination PDF file name is invalid.\n[Usage: -df \"destination PDF file name\"]\n";
const std::string kDfAbsent =
    "Error:\nPlease set destination PDF file name.\n"
    "[Usage: -df \"set destination PDF file name\"]\n";
// kDdAbsent is for a missing -dd and kDd for a bad -dd value. Their Usage lines differ from the
// -sd ones in the word "set".
const std::string kDdAbsent =
    "Error:\nPlease set destination folder.\n[Usage: -dd \"set destination folder\"]\n";
const std::string kDd =
    "Error:\nDestination folder is invalid.\n[Usage: -dd \"set destination folder\"]\n";
// Any value other than "0" or "1", such as "yes" or no value, gives this text.
const std::string kBs =
    "Error:\nBuild status is invalid.\n[Usage: -bs 0/1]\n"
    "0 - Don't show the building information and status\n"
    "1 - Show the building information and status\n";
// Values are case-sensitive, so "Default" is refused just like "a4".
const std::string kPs =
    "Error:\nPDF page size is invalid.\n[Usage: -ps default/auto]\n"
    "default - Set PDF page size to default page size (A4)\n"
    "auto - Automatically adjust PDF page size to source image size\n";
// Cases below refuse "0", "ALL", ",,,", "1 2", "1\t", "1-2-3", blanks and 1536 digits. They accept
// "all", "3, 0" and the usage example "2-18, 1, 1-20, 10-5".
const std::string kMtif =
    "Error:\nPage range settings of multi-page tiff is invalid.\n"
    "[Usage: -mtif all/\"page range\"]\nall - convert all tiff page(s) to PDF\n"
    "\"page range\" - set tiff page numbers or page range, separate with comma, such as: "
    "\"2-18\" or \"2-18, 1, 1-20, 10-5\"\n";
// Only "0" or "1" is taken. "2" and a missing value get this text.
const std::string kOm =
    "Error:\nFile overwrite mode is invalid.\n[Usage: -om 0/1]\n"
    "0 - Skip building destination PDF file if it's already exist\n"
    "1 - Overwrite destination PDF file if it's already exist\n";
// Matched as whole text, so "01" is refused even though it reads as the number 1.
const std::string kSl =
    "Error:\nPDF security level is invalid.\n[Usage: -sl 0/1/2]\n0 - No PDF Password\n"
    "1 - Encrypt PDF document with 40-bit RC4\n2 - Encrypt PDF document with 128-bit RC4\n";
// The user and owner password messages cover a missing value or a 512-byte value.
const std::string kUp = "Error:\nUser password is invalid.\n[Usage: -up userpassword]\n";
const std::string kOp = "Error:\nOwner password is invalid.\n[Usage: -op ownerpassword]\n";
// At level 1 or 2, a -up without -op gives this. An empty -up next to a real -op is accepted (see
// the accepted list).
const std::string kOwnerNeeded =
    "Error:\nPlease set Owner Password.\n"
    "For the sake of security, User Password must be protected with Owner Password.\n";
// Two equal passwords, including two empty ones at level 2, are refused with this text.
const std::string kEqual =
    "Error:\nFor the sake of security, User Password and Owner Password must be different.\n";
// The eight permission options each take only "0" or "1". Each is tested once with a different bad
// value ("2", "x", "00", "", "yes", "-1", "true", " 1") so the whole set of value kinds is
// covered.
const std::string kPrtp =
    "Error:\nPDF file printing permission is invalid.\n[Usage: -prtp 0/1]\n"
    "0 - Disable PDF file printing\n1 - Enable PDF file printing\n";
const std::string kCoep =
    "Error:\nPDF file copying & extracting permission is invalid.\n[Usage: -coep 0/1]\n"
    "0 - Disable copying and extracting graphics from PDF file\n"
    "1 - Enable copying and extracting graphics from PDF file\n";
// Its "1" line reads "making any changes", while the usage text says "making changes". The two
// strings must each match the binary as they stand.
const std::string kModp =
    "Error:\nPDF file modifying permission is invalid.\n[Usage: -modp 0/1]\n"
    "0 - Disable making any changes to PDF file\n1 - Enable making any changes to PDF file\n";
const std::string kComp =
    "Error:\nComments permission is invalid.\n[Usage: -comp 0/1]\n"
    "0 - Disable adding or changing comments or form fields to PDF file\n"
    "1 - Enable adding or changing comments or form fields to PDF file\n";
const std::string kAsep =
    "Error:\nPDF file assembling permission is invalid.\n[Usage: -asep 0/1]\n"
    "0 - Disable inserting, deleting, or rotating pages and creating bookmarks\n"
    "1 - Enable inserting, deleting, or rotating pages and creating bookmarks\n";
const std::string kFilp =
    "Error:\nForm field filling permission is invalid.\n[Usage: -filp 0/1]\n"
    "0 - Disable form field filling\n1 - Enable form field filling\n";
const std::string kAcep =
    "Error:\nPDF file accessibility permission is invalid.\n[Usage: -acep 0/1]\n"
    "0 - Disable extracting graphics for accessibility purposes\n"
    "1 - Enable extracting graphics for accessibility purposes\n";
const std::string kHrpp =
    "Error:\nPDF file high-resolution printing permission is invalid.\n[Usage: -hrpp 0/1]\n"
    "0 - Disable high-resolution printing\n1 - Enable high-resolution printing\n";
// The four document-information options take any text, even an empty one or one that starts with
// '-'. They are refused only as the last argument or when too long: 256 bytes for title, author
// and subject, and 1280 for keywords.
const std::string kDit =
    "Error:\nPDF document information 'Title' is invalid.\n"
    "[Usage: -dit \"your PDF document title\"]\n";
const std::string kDia =
    "Error:\nPDF document information 'Author' is invalid.\n"
    "[Usage: -dia \"your PDF document author\"]\n";
const std::string kDis =
    "Error:\nPDF document information 'Subject' is invalid.\n"
    "[Usage: -dis \"your PDF document subject\"]\n";
const std::string kDik =
    "Error:\nPDF document information 'Keywords' is invalid.\n"
    "[Usage: -dik \"your PDF document keywords\"]\n";
// Refused as the last argument or at 512 bytes. A name that cannot be opened gives log_open_failed
// instead.
const std::string kLogf =
    "Error:\nDestination log file name is invalid.\n"
    "[Usage: -logf \"destination log file name\"]\n";
// Only "overwrite" and "append" in lower case are taken, so "Append", "OVERWRITE" and "new" are
// refused.
const std::string kLogm =
    "Error:\nCreating mode of destination log file is invalid.\n"
    "[Usage: -logm overwrite/append]\n"
    "overwrite - overwrite destination log file if it's already exist\n"
    "append - append current log infomation to destination log file\n";
// -profile is refused only when it is the last argument. A value such as "project.xml" is accepted
// without changing the output.
const std::string kProfile =
    "Error:\nProject file name is invalid.\n[Usage: -profile \"your project file name\"]\n";

// Unlike the other messages this one starts and ends with an empty line and embeds the name as
// given. For name "" the text ends in "Destination log file name: " followed by two newlines.
std::string log_open_failed(const std::string& name) {
  return "\nError:\nDestination log file open failed. (file name invalid? or file already "
         "opened?)\nDestination log file name: " +
         name + "\n\n";
}

// Runs take an empty source folder and an empty destination folder; "$S" and "$D" in the
// arguments stand for them. With -bs 0 a run over an empty folder prints nothing after the
// banner, so "banner only" is what every accepted command line below shows.
class CommandLine : public ::testing::Test {
 protected:
  // root_ is declared before src_ and dst_, so it is built first and root_.path() is ready in
  // these initializers. Reordering the fields would break that. mkdir results are not checked;
  // expect_untouched later finds a missing folder.
  CommandLine() : src_(root_.path() + "/in"), dst_(root_.path() + "/out") {
    mkdir(src_.c_str(), 0700);
    mkdir(dst_.c_str(), 0700);
  }

  // args is taken by value, so the substitution leaves the caller's vector alone. Only arguments
  // that are exactly "$S" or "$D" are replaced; "$S/x" would stay literal.
  test::RunResult run(std::vector<std::string> args) const {
    for (auto& a : args) {
      if (a == "$S") a = src_;
      if (a == "$D") a = dst_;
    }
    return run_tessconv(args, {}, root_.path());
  }

  // The folders and -bs 0 first, then `args`.
  test::RunResult run_with_folders(const std::vector<std::string>& args) const {
    // Putting the folders first matters: the first occurrence of an option counts, so a later
    // "-Sd" or "-DD" in args cannot replace them. -bs 0 keeps accepted runs down to the banner.
    std::vector<std::string> all = {"-sd", "$S", "-dd", "$D", "-bs", "0"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all);
  }

  // Nothing may appear in the folders when the command line is refused.
  void expect_untouched() const {
    // Any extra entry under the root, such as a log or a PDF written beside the folders, fails
    // this check.
    EXPECT_EQ(test::list_dir(root_.path()), (std::vector<std::string>{"in", "out"}));
    EXPECT_TRUE(test::list_dir(src_).empty());
    EXPECT_TRUE(test::list_dir(dst_).empty());
  }

  test::TempDir root_;
  std::string src_;
  std::string dst_;
};

// No argument, or --help, asks for the usage text; any other one argument is a command line
// that converts nothing, and standard error says so.
TEST_F(CommandLine, FewerThanTwoArgumentsPrintTheUsageText) {
  // shown already carries its quotes, so alone("\"-sd\"") yields: tessconv: "-sd" alone is not a
  // command line: the usage text is printed; nothing converted.
  const auto alone = [](const std::string& shown) {
    return "tessconv: " + shown +
           " alone is not a command line: the usage text is printed; nothing converted\n";
  };
  // No argument and --help write nothing to standard error. Every other single argument, even one
  // that is an option name like -sd, writes one line.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, ""},
      {{"--help"}, ""},
      {{"-sd"}, alone("\"-sd\"")},
      {{"-sd=in"}, alone("\"-sd=in\"")},
      {{"anything"}, alone("\"anything\"")},
      {{"-version"}, alone("\"-version\"")},
  };
  for (const auto& c : cases) {
    const test::RunResult r = run(c.args);
    // The failure is tagged with the argument count, which only tells the empty case from the
    // one-argument cases.
    EXPECT_EQ(r.out, kBanner + kUsage) << c.args.size();
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_status, 0);
  }
  // Checked once after all six runs, so a file left by any of them fails the test.
  expect_untouched();
}

// message points at one of the namespace-scope constants above. These live for the whole program,
// so the pointer stays valid wherever the framework copies the case.
struct MessageCase {
  std::vector<std::string> args;
  const std::string* message;
};

// The framework uses this overload to name each parameter in test output. Arguments over 40 bytes
// are cut to their first 8 bytes plus the size: the 65536-byte -sf value shows as 'nnnnnnnn...'
// (65536 bytes).
void PrintTo(const MessageCase& c, std::ostream* os) {
  for (const auto& a : c.args) {
    if (a.size() > 40) {
      *os << "'" << a.substr(0, 8) << "...' (" << a.size() << " bytes) ";
    } else {
      *os << "'" << a << "' ";
    }
  }
}

// Reuses CommandLine's folders, so every message case also checks that nothing was written.
class Messages : public CommandLine, public ::testing::WithParamInterface<MessageCase> {};

// Standard error tells that nothing is converted, and why, in its last line (the reasons
// themselves are the options' unit tests'); a line before it tells of an argument not taken.
TEST_P(Messages, PrintBannerAndTheOneMessageAndEndTheRun) {
  // Uses run, not run_with_folders: each case sets or leaves out -sd and -dd itself, and no -bs 0
  // is added.
  const test::RunResult r = run(GetParam().args);
  EXPECT_EQ(r.out, kBanner + *GetParam().message);
  const std::string last_ending = "; nothing converted\n";
  // Makes the next two checks safe: the error text has at least 21 bytes, so the subtraction and
  // size() - 2 cannot wrap.
  ASSERT_GT(r.err.size(), last_ending.size());
  EXPECT_EQ(r.err.substr(r.err.size() - last_ending.size()), last_ending) << r.err;
  // The search starts at size() - 2, past the final newline, to find the end of the line before
  // the last. With one line only, rfind gives npos, npos + 1 wraps to 0, and the whole text is
  // taken. rfind with start 0 then checks that the line begins with "tessconv: ".
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1).rfind("tessconv: ", 0), 0u)
      << r.err;
  EXPECT_EQ(r.exit_status, 0);
  expect_untouched();
}

// Only the two folders, without -bs 0. f appends a case's own options after them.
const std::vector<std::string> kF = {"-sd", "$S", "-dd", "$D"};

std::vector<std::string> f(std::initializer_list<std::string> more) {
  std::vector<std::string> args = kF;
  args.insert(args.end(), more);
  return args;
}

// Each case expects exactly one message on standard output. Example: in {"-dik", "-hrpp", "-sd",
// ...}, -dik takes "-hrpp" as its value, yet -hrpp is still read as an option with no value, so
// kHrpp is reported.
INSTANTIATE_TEST_SUITE_P(
    EveryCondition, Messages,
    ::testing::Values(
        MessageCase{{"-dd", "$D"}, &kSdAbsent}, MessageCase{{"-dd", "$D", "-sd"}, &kSd},
        MessageCase{{"-sd", "$S", "-bm", "0"}, &kDdAbsent},
        MessageCase{{"-sd", "$S", "-dd"}, &kDd}, MessageCase{f({"-sf"}), &kSf},
        // A list file: not with -sf, not empty, and one the system can read.
        MessageCase{f({"-sf", "a.tif", "-sfl", "-"}), &kSfl},
        MessageCase{f({"-sfl", "-", "-sf", ""}), &kSfl}, MessageCase{f({"-sfl", ""}), &kSfl},
        MessageCase{f({"-sfl", "no-such-list.txt"}), &kSfl}, MessageCase{f({"-sfl", "$S"}), &kSfl},
        // An empty folder is refused like a missing one, never taken as the root folder.
        MessageCase{{"-sd", "", "-dd", "$D"}, &kSd}, MessageCase{{"-sd", "$S", "-dd", ""}, &kDd},
        MessageCase{{"-dd", "", "-sd", "", "-bm", "1", "-df", "all.pdf"}, &kSd},
        // So is an empty -df, in either build mode: with -bm 1 it would name the folder itself.
        MessageCase{f({"-bm", "1", "-df", ""}), &kDf}, MessageCase{f({"-df", ""}), &kDf},
        MessageCase{f({"-bm", "2"}), &kBm}, MessageCase{f({"-bm", ""}), &kBm},
        MessageCase{f({"-bm"}), &kBm}, MessageCase{f({"-df"}), &kDf},
        MessageCase{f({"-bm", "1"}), &kDfAbsent}, MessageCase{f({"-bs", "yes"}), &kBs},
        MessageCase{f({"-bs"}), &kBs}, MessageCase{f({"-ps", "Default"}), &kPs},
        MessageCase{f({"-ps", "a4"}), &kPs}, MessageCase{f({"-ps"}), &kPs},
        MessageCase{f({"-mtif"}), &kMtif}, MessageCase{f({"-mtif", ""}), &kMtif},
        MessageCase{f({"-mtif", "a"}), &kMtif}, MessageCase{f({"-mtif", "ALL"}), &kMtif},
        MessageCase{f({"-mtif", "0"}), &kMtif}, MessageCase{f({"-mtif", ",,,"}), &kMtif},
        MessageCase{f({"-mtif", "1 2"}), &kMtif}, MessageCase{f({"-mtif", "1\t"}), &kMtif},
        MessageCase{f({"-mtif", "1-2-3"}), &kMtif}, MessageCase{f({"-mtif", "   "}), &kMtif},
        MessageCase{f({"-om", "2"}), &kOm}, MessageCase{f({"-om"}), &kOm},
        MessageCase{f({"-sl", "3"}), &kSl}, MessageCase{f({"-sl", "01"}), &kSl},
        MessageCase{f({"-sl"}), &kSl}, MessageCase{f({"-up"}), &kUp},
        MessageCase{f({"-op"}), &kOp}, MessageCase{f({"-sl", "1", "-up", "u"}), &kOwnerNeeded},
        MessageCase{f({"-sl", "1", "-up", "p", "-op", "p"}), &kEqual},
        MessageCase{f({"-sl", "2", "-up", "", "-op", ""}), &kEqual},
        MessageCase{f({"-prtp", "2"}), &kPrtp}, MessageCase{f({"-coep", "x"}), &kCoep},
        MessageCase{f({"-modp", "00"}), &kModp}, MessageCase{f({"-comp", ""}), &kComp},
        MessageCase{f({"-asep", "yes"}), &kAsep}, MessageCase{f({"-filp", "-1"}), &kFilp},
        MessageCase{f({"-acep", "true"}), &kAcep}, MessageCase{f({"-hrpp", " 1"}), &kHrpp},
        MessageCase{f({"-logm", "Append"}), &kLogm}, MessageCase{f({"-logm", "new"}), &kLogm},
        // The steps run in a fixed order: the first bad option in that order is reported.
        MessageCase{{"-bm", "9", "-dd", "$D", "-sd", "$S", "-sl", "9"}, &kBm},
        MessageCase{{"-dik", "-hrpp", "-sd", "$S", "-dd", "$D"}, &kHrpp},
        MessageCase{f({"-dit", "t", "-om", "x", "-bs", "x"}), &kBs},
        // Names are matched without regard to case, values with it.
        MessageCase{{"-SD", "$S", "-Dd", "$D", "-BM", "2"}, &kBm},
        MessageCase{f({"-LOGM", "OVERWRITE"}), &kLogm},
        // The first occurrence of a name counts.
        MessageCase{f({"-bm", "x", "-bm", "0"}), &kBm},
        // A value that spells an option name is that option too: here -dd is the last argument.
        MessageCase{{"-sd", "$S", "-dit", "-dd"}, &kDd},
        MessageCase{{"-sd", "-dd"}, &kDd}, MessageCase{{"-dd", "-sd"}, &kSd}));

// An option that is the last argument has no value: each reports its "invalid" message, also
// those that would be accepted without a value (-profile) or dropped (-up at level "0").
INSTANTIATE_TEST_SUITE_P(
    EachOptionAsLastArgument, Messages,
    ::testing::Values(
        MessageCase{{"-dd", "$D", "-sd"}, &kSd}, MessageCase{{"-sd", "$S", "-dd"}, &kDd},
        MessageCase{f({"-sf"}), &kSf}, MessageCase{f({"-sfl"}), &kSfl},
        MessageCase{f({"-bm"}), &kBm},
        MessageCase{f({"-df"}), &kDf}, MessageCase{f({"-bs"}), &kBs},
        MessageCase{f({"-ps"}), &kPs}, MessageCase{f({"-mtif"}), &kMtif},
        MessageCase{f({"-om"}), &kOm}, MessageCase{f({"-sl"}), &kSl},
        MessageCase{f({"-up"}), &kUp}, MessageCase{f({"-op"}), &kOp},
        MessageCase{f({"-prtp"}), &kPrtp}, MessageCase{f({"-coep"}), &kCoep},
        MessageCase{f({"-modp"}), &kModp}, MessageCase{f({"-comp"}), &kComp},
        MessageCase{f({"-asep"}), &kAsep}, MessageCase{f({"-filp"}), &kFilp},
        MessageCase{f({"-acep"}), &kAcep}, MessageCase{f({"-hrpp"}), &kHrpp},
        MessageCase{f({"-dit"}), &kDit}, MessageCase{f({"-dia"}), &kDia},
        MessageCase{f({"-dis"}), &kDis}, MessageCase{f({"-dik"}), &kDik},
        MessageCase{f({"-logf"}), &kLogf}, MessageCase{f({"-logm"}), &kLogm},
        MessageCase{f({"-profile"}), &kProfile}));

// Joins count names, each followed by '/'. For example, many_names(2) is "p0.tif/p1.tif/",
// trailing slash included. The 129-name case below is refused with kSf.
std::string many_names(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "p" + std::to_string(i) + ".tif/";
  return text;
}

// A value longer than its field is refused with the option's own message, never cut.
INSTANTIATE_TEST_SUITE_P(
    ValuesThatDoNotFit, Messages,
    ::testing::Values(
        MessageCase{{"-sd", std::string(512, 's'), "-dd", "$D"}, &kSd},
        MessageCase{{"-sd", std::string(511, 's'), "-dd", "$D"}, &kSd},  // no room for the "/"
        MessageCase{{"-sd", "$S", "-dd", std::string(511, 'd')}, &kDd},
        MessageCase{f({"-sf", std::string(65536, 'n')}), &kSf},
        MessageCase{f({"-sf", many_names(129)}), &kSf},
        MessageCase{f({"-df", std::string(512, 'f')}), &kDf},
        MessageCase{f({"-mtif", std::string(1536, '1')}), &kMtif},
        MessageCase{f({"-sl", "1", "-up", std::string(512, 'u'), "-op", "o"}), &kUp},
        MessageCase{f({"-sl", "2", "-op", std::string(512, 'o')}), &kOp},
        MessageCase{f({"-dit", std::string(256, 't')}), &kDit},
        MessageCase{f({"-dia", std::string(256, 'a')}), &kDia},
        MessageCase{f({"-dis", std::string(256, 's')}), &kDis},
        MessageCase{f({"-dik", std::string(1280, 'k')}), &kDik},
        MessageCase{f({"-logf", std::string(512, 'l')}), &kLogf}));

// Each entry runs after the folders and -bs 0, so {} is just the folders. "-bm 0 -bm x" passes
// because only the first -bm counts, and "stray words" passes because such arguments are ignored.
TEST_F(CommandLine, AcceptedCommandLinesPrintOnlyTheBanner) {
  const std::vector<std::vector<std::string>> accepted = {
      {},
      {"-Sd", "$S", "-DD", "$D"},  // the folders again, in another case: the first ones count
      {"-bm", "0", "-bm", "x"},
      {"-bm", "0", "-df", "unused.pdf"},
      {"-ps", "auto", "-om", "1", "-mtif", "all"},
      {"-mtif", "2-18, 1, 1-20, 10-5", "-sf", ""},
      {"-mtif", "3, 0"},
      {"-sl", "0", "-up", "dropped"},
      {"-sl", "1", "-op", "owner", "-up", ""},
      {"-sl", "2", "-op", "o", "-up", "u", "-prtp", "0", "-hrpp", "1"},
      {"-dit", "-dd", "$D"},  // -dd found as -dit's value; its own value follows it
      {"-dit", "Title", "-dia", "", "-dis", "-x", "-dik", "k1 k2"},
      {"-logm", "overwrite"},  // no -logf: no log
      {"-profile", "project.xml"},
      {"stray", "words"},
  };
  for (const auto& args : accepted) {
    const test::RunResult r = run_with_folders(args);
    // Failures are tagged only with the first argument, which the entries mostly keep distinct.
    EXPECT_EQ(r.out, kBanner) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.exit_status, 0);
  }
  // A single check after all fifteen runs shows that none of them created anything.
  expect_untouched();
}

// What an unset variable in a script gives: an empty destination folder must not put the PDF
// into the root folder, nor an empty source folder read it.
TEST_F(CommandLine, AnEmptyFolderValueWritesNothingAnywhere) {
  // The process id makes the name differ between test processes. A PDF of that name at the file
  // system root can then only come from this run.
  const std::string name = "tessconv-empty-dd-" + std::to_string(getpid()) + ".tif";
  // A real image in the source folder gives an accepted run something to convert, so the refusal,
  // not an empty folder, is what keeps the output empty.
  ASSERT_TRUE(test::write_sized_tiff(src_ + "/" + name, {{20, 30}}));
  // Refused before the run log is opened: no log either.
  const test::RunResult r = run({"-sd", "$S", "-dd", "", "-logf", "run.log", "-mtif", "all"});
  // The empty -dd is reported with the same kDd text as a bad folder. Standard error names the
  // option.
  EXPECT_EQ(r.out, kBanner + kDd);
  EXPECT_EQ(r.err, "tessconv: -dd is empty; nothing converted\n");
  EXPECT_EQ(r.exit_status, 0);
  // Looks for a PDF at the file system root, where an empty folder value read as the root folder
  // would write it.
  EXPECT_FALSE(test::file_exists("/" + name + ".pdf"));
  EXPECT_EQ(test::list_dir(root_.path()), (std::vector<std::string>{"in", "out"}));
  // The source folder still holds just the image, and no run.log appears under the root.
  EXPECT_EQ(test::list_dir(src_), std::vector<std::string>{name});
  EXPECT_TRUE(test::list_dir(dst_).empty());
}

// The console's two lines guess at the cause; standard error gives the system's reason.
TEST_F(CommandLine, ALogThatCannotBeOpenedPrintsItsTwoLines) {
  // The "missing" folder is never created, so opening a log inside it fails.
  const std::string missing = root_.path() + "/missing/run.log";
  // The three names fail for the two system reasons shown: an empty name and a path through a
  // missing folder give "No such file or directory", and a folder gives "Is a directory". The
  // console text is the same guess for all of them.
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"", "No such file or directory"},
      {missing, "No such file or directory"},
      {src_, "Is a directory"},
  };
  for (const auto& c : cases) {
    const test::RunResult r = run_with_folders({"-logf", c.name});
    // For name "" the second half reads "Destination log file name: " followed by the empty line.
    EXPECT_EQ(r.out, kBanner + log_open_failed(c.name));
    EXPECT_EQ(r.err, "tessconv: run log \"" + c.name + "\" cannot be opened: " + c.reason +
                         "; nothing converted\n");
    EXPECT_EQ(r.exit_status, 0);
  }
  // A failed open must not leave a file behind in any of the three cases.
  expect_untouched();
}

// The four runs share one log file, and each expects the state the run before it left behind.
TEST_F(CommandLine, OnlyTheRunLogIsTouchedByARefusedCommandLine) {
  // Kept at the root so the final listing shows run.log as the only added entry.
  const std::string log = root_.path() + "/run.log";

  // Refused before the log is opened: no file at all.
  test::RunResult r = run_with_folders({"-logf", log, "-logm", "Overwrite"});
  // "Overwrite" is refused because of its case, before the log would be opened, so no file exists
  // afterwards.
  EXPECT_EQ(r.out, kBanner + kLogm);
  EXPECT_FALSE(test::file_exists(log));

  // -profile without a value is read after the log was opened: the log is created (or emptied
  // in overwrite mode, or left as it is in append mode) and holds no record.
  r = run_with_folders({"-logf", log, "-profile"});
  // The log is created here and holds nothing, although the run is refused.
  EXPECT_EQ(r.out, kBanner + kProfile);
  ASSERT_TRUE(test::file_exists(log));
  EXPECT_EQ(test::read_file(log), "");

  // Without -logm the earlier content survives, so the default behaves like append mode.
  test::write_file(log, "earlier run\n");
  r = run_with_folders({"-logf", log, "-profile"});
  EXPECT_EQ(r.out, kBanner + kProfile);
  EXPECT_EQ(test::read_file(log), "earlier run\n");

  // An explicit "overwrite" empties the file before -profile is refused.
  r = run_with_folders({"-logf", log, "-logm", "overwrite", "-profile"});
  EXPECT_EQ(r.out, kBanner + kProfile);
  EXPECT_EQ(test::read_file(log), "");
  // Only the log is added at the root; the refused runs wrote nothing else.
  EXPECT_EQ(test::list_dir(root_.path()), (std::vector<std::string>{"in", "out", "run.log"}));
}

}  // namespace
}  // namespace tessconv
