/*
 * Tests the command-line parser: the option finder, the page-range character check,
 * `parse_command_line` and `read_source_date_epoch`. Most tests go through `parse`, which builds
 * an argv array, runs the parser with a reporter writing into memory streams, and gives it a
 * temporary file as standard input. The result is a `Parsed` holding the optional config and the
 * console and warnings text. The parameterised suites `Security`, `Refusals` and `NotTaken` feed
 * tables of cases through that helper. Expected warning text is written without the "tessconv: "
 * prefix and gets it from `warning_lines`.
 */
#include "app/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/config.h"
#include "convert/reporter.h"
#include "convert/source_list_file.h"
#include "support/memory_stream.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

// One parse's outcome, returned by value, so the owned input stream moves out with it; when a
// `Parsed` is destroyed, the stream is closed with `fclose`.
struct Parsed {
  // Standard input, read by the config's list for "-sfl -": it goes after the config.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> input{nullptr, std::fclose};
  // Empty when the command line was refused; set when the parser accepted it, even if it warned.
  std::optional<Config> config;
  std::string out;  // what the parser printed
  std::string err;  // its warnings (with the parser's own reporter only)
};

// Parses `args` as the arguments after the program's path, with `reporter` when given and
// `input` as standard input.
Parsed parse(const std::vector<std::string>& args, Reporter* reporter = nullptr,
             const std::string& input = "") {
  // argv[0] is the program name, and a null entry ends the array as it does for `main`. Arguments
  // {"-sd", "in"} give four entries and an argc of 3, because the size minus one leaves the null
  // out.
  std::vector<const char*> argv = {"tessconv"};
  // The `c_str` pointers stay valid because `args` outlives the parse call that reads them.
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // These capture only the helper's own reporter. When a caller passes a reporter, `out` and `err`
  // come back empty and that reporter's own streams must be read instead.
  test::MemoryStream console;
  test::MemoryStream warnings;
  Reporter own_reporter(console.file(), warnings.file());
  Parsed parsed;
  // A real temporary file, not a memory buffer, so a test can check its descriptor's offset
  // afterwards. The text is written first and then rewound, so the parser reads it from the start.
  parsed.input.reset(std::tmpfile());
  std::fwrite(input.data(), 1, input.size(), parsed.input.get());
  std::rewind(parsed.input.get());
  // argc counts only real arguments, so the null terminator pushed above is not passed as an
  // argument.
  parsed.config = parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(),
                                     reporter != nullptr ? *reporter : own_reporter,
                                     platform::current(), parsed.input.get());
  // Read after the call, so the texts hold everything the parse printed.
  parsed.out = console.text();
  parsed.err = warnings.text();
  return parsed;
}

// Puts the two required folder options first, so each case lists only what it tests. Because they
// come first, a later -sd or -dd in a case is the repeat that gets ignored.
std::vector<std::string> with_folders(std::vector<std::string> args) {
  args.insert(args.begin(), {"-sd", "in", "-dd", "out"});
  return args;
}

// The array holds seven arguments before its null, so 7 is the full count. A match returns the
// index of the first occurrence, compared without case; no match returns -1.
TEST(FindOption, MatchesNamesWithoutRegardToCaseAndTakesTheFirst) {
  const char* argv[] = {"tessconv", "-dit", "-SD", "x", "-sd", "y", "-Sd", nullptr};
  // Index 2 ("-SD") wins over index 4 ("-sd") because the first match is taken, whatever its case.
  EXPECT_EQ(find_option(argv, "-sd", 7), 2);
  EXPECT_EQ(find_option(argv, "-DIT", 7), 1);
  EXPECT_EQ(find_option(argv, "-dd", 7), -1);
  EXPECT_EQ(find_option(argv, "-s", 7), -1);  // whole arguments only
  // With a count of 2 only indexes 0 and 1 are examined, so "-SD" at index 2 is not found.
  EXPECT_EQ(find_option(argv, "-sd", 2), -1);  // only the first argc arguments are looked at
}

// The empty string passes, because it has no character outside the allowed set. Backspace is
// allowed but tab is not.
TEST(PageRangeText, AcceptsDigitsCommasHyphensSpacesAndBackspace) {
  EXPECT_TRUE(is_page_range_text(""));
  EXPECT_TRUE(is_page_range_text("0123456789, -"));
  EXPECT_TRUE(is_page_range_text("1\b"));
  EXPECT_FALSE(is_page_range_text("1\t"));
  EXPECT_FALSE(is_page_range_text("all"));
  EXPECT_FALSE(is_page_range_text("1;2"));
  // A view of two bytes, '1' and a NUL: the check covers the whole length rather than stopping at
  // the NUL, and the NUL is refused.
  EXPECT_FALSE(is_page_range_text(std::string_view("1\0", 2)));
}

// The first parse gives only the folders, so every other field shows its default. The console
// stays silent on success.
TEST(ParseCommandLine, FillsTheConfigFromTheOptionsAndTheirDefaults) {
  Parsed p = parse({"-sd", "in", "-dd", "out/"});
  ASSERT_TRUE(p.config) << p.out;
  EXPECT_EQ(p.out, "");
  {
    const Config& c = *p.config;
    // "in" gains a trailing '/', while "out/", which already ends in one, is kept as given.
    EXPECT_EQ(c.source_folder, "in/");
    EXPECT_EQ(c.dest_folder, "out/");
    EXPECT_EQ(c.source_mode, SourceMode::scan_folder);
    EXPECT_TRUE(c.source_names.empty());
    EXPECT_EQ(c.build_mode, BuildMode::one_document_per_source);
    EXPECT_TRUE(c.show_status);
    EXPECT_EQ(c.page_size, PageSize::a4);
    EXPECT_FALSE(c.overwrite_existing);
    EXPECT_EQ(c.security_level, SecurityLevel::none);
    EXPECT_FALSE(c.log_file);
    EXPECT_EQ(c.log_mode, LogMode::append);
    EXPECT_TRUE(c.denied.empty());
    // Without -mtif, only the first page of each source is taken.
    EXPECT_EQ(c.pages.mode(), RangeMode::first_page_only);
  }

  // Every option gets a non-default value here. "a.tif//b.tif" yields two names, so the empty item
  // between the slashes is dropped. "-bs 0" turns status off, "-ps auto" sizes pages to the image,
  // "-om 1" overwrites and "-sl 2" selects 128-bit RC4.
  p = parse({"-sd", "/", "-dd", "o", "-sf", "a.tif//b.tif", "-bm", "1", "-df", "all.pdf", "-bs",
             "0", "-ps", "auto", "-mtif", "2-3, 9", "-om", "1", "-sl", "2", "-dit", "T", "-dia",
             "A", "-dis", "S", "-dik", "K", "-logm", "overwrite", "-profile", "p"});
  ASSERT_TRUE(p.config) << p.out;
  {
    const Config& c = *p.config;
    // The root folder "/" already ends in the separator, so none is added.
    EXPECT_EQ(c.source_folder, "/");
    EXPECT_EQ(c.source_mode, SourceMode::name_list);
    EXPECT_EQ(c.source_names, (std::vector<std::string>{"a.tif", "b.tif"}));
    EXPECT_EQ(c.build_mode, BuildMode::one_combined_document);
    EXPECT_EQ(c.dest_file_name, "all.pdf");
    EXPECT_FALSE(c.show_status);
    EXPECT_EQ(c.page_size, PageSize::image_sized);
    EXPECT_EQ(c.pages.mode(), RangeMode::page_list);
    EXPECT_EQ(c.pages.ranges().size(), 2u);
    EXPECT_TRUE(c.overwrite_existing);
    EXPECT_EQ(c.security_level, SecurityLevel::rc4_128);
    EXPECT_EQ(c.info.title, "T");
    EXPECT_EQ(c.info.author, "A");
    EXPECT_EQ(c.info.subject, "S");
    EXPECT_EQ(c.info.keywords, "K");
    EXPECT_EQ(c.log_mode, LogMode::overwrite);
    // -profile sets no log file; only -logf does.
    EXPECT_FALSE(c.log_file);
  }

  // An empty -sf value still selects list mode, with no names at all.
  p = parse(with_folders({"-sf", ""}));
  ASSERT_TRUE(p.config);
  EXPECT_EQ(p.config->source_mode, SourceMode::name_list);
  EXPECT_TRUE(p.config->source_names.empty());

  // The word "all" switches from a page list to every page.
  p = parse(with_folders({"-mtif", "all"}));
  ASSERT_TRUE(p.config);
  EXPECT_EQ(p.config->pages.mode(), RangeMode::all_pages);

  // Explicit default values must give the same config as leaving the options out; "-sl 1" maps to
  // 40-bit RC4.
  p = parse(with_folders({"-sl", "1", "-bm", "0", "-bs", "1", "-ps", "default", "-om", "0",
                          "-logm", "append"}));
  ASSERT_TRUE(p.config);
  EXPECT_EQ(p.config->security_level, SecurityLevel::rc4_40);
  EXPECT_EQ(p.config->build_mode, BuildMode::one_document_per_source);
  EXPECT_TRUE(p.config->show_status);
  EXPECT_EQ(p.config->page_size, PageSize::a4);
  EXPECT_FALSE(p.config->overwrite_existing);
  EXPECT_EQ(p.config->log_mode, LogMode::append);
}

// -sfl names a list file, or standard input with "-". It is opened once every other option has
// passed, before the run log: the names are the walk's to read.
TEST(ParseCommandLine, AListFileIsOpenedAndKeptForTheWalk) {
  test::TempDir dir;
  test::write_file(dir.file("list.txt"), "a.tif\nb.tif\n");
  test::write_file(dir.file("empty.txt"), "");
  const std::string log = dir.file("run.log");
  // Each case gives the arguments, the text served as standard input and the first name the list
  // should yield. Case one names a file, so its standard input is not read. Case two uses upper
  // case and CRLF lines, and the '\r' must not stay in the name. The last two yield no name at
  // all.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string first_name;  // "" for none
  } cases[] = {
      {{"-sfl", dir.file("list.txt"), "-logf", log}, "ignored.tif\n", "a.tif"},
      {{"-SFL", "-"}, "c.tif\r\nd.tif\r\n", "c.tif"},
      {{"-sfl", dir.file("empty.txt")}, "", ""},
      {{"-sfl", "-"}, "", ""},
  };
  // In list mode, `source_names` stays empty. Names are read lazily through `source_list->next`,
  // which fills `name` and returns `Line::name`, or `Line::end` once the list is exhausted.
  for (const auto& c : cases) {
    const Parsed p = parse(with_folders(c.args), nullptr, c.input);
    ASSERT_TRUE(p.config) << p.out;
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.config->source_mode, SourceMode::list_file);
    EXPECT_TRUE(p.config->source_names.empty());
    ASSERT_TRUE(p.config->source_list);
    std::string name;
    const SourceListFile::Line line = p.config->source_list->next(&name);
    // An empty expected name means the very first call already reports the end.
    EXPECT_EQ(line, c.first_name.empty() ? SourceListFile::Line::end : SourceListFile::Line::name);
    EXPECT_EQ(name, c.first_name) << c.args[1];
  }

  // A command line refused for another option does not wait for standard input: a list typed
  // at a terminal is not asked for, and no byte of it is taken.
  const Parsed p = parse(with_folders({"-sfl", "-", "-bm", "2"}), nullptr, "a.tif\n");
  EXPECT_FALSE(p.config);
  // Writing and rewinding left the descriptor at offset 0. Any stdio read, even buffered, would
  // have moved it, so 0 shows the parser never read from the stream.
  EXPECT_EQ(lseek(fileno(p.input.get()), 0, SEEK_CUR), 0);  // the stream has read nothing
  // Refused before the run log is opened: no log file.
  EXPECT_FALSE(parse(with_folders({"-sfl", dir.file("missing.txt"), "-logf", dir.file("new.log")}))
                   .config);
  EXPECT_FALSE(test::file_exists(dir.file("new.log")));
}

// Arguments after the folders, the user and owner passwords the config should keep (`nullopt` for
// none), and the permissions it should deny.
struct SecurityCase {
  std::vector<std::string> args;
  std::optional<std::string> user;
  std::optional<std::string> owner;
  PermissionSet denied;
};

// Lets gtest name a failing parameter by its quoted arguments rather than by raw bytes.
void PrintTo(const SecurityCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << "'" << a << "' ";
}

class Security : public ::testing::TestWithParam<SecurityCase> {};

TEST_P(Security, PasswordsAndAppliedDenials) {
  const SecurityCase& c = GetParam();
  const Parsed p = parse(with_folders(c.args));
  ASSERT_TRUE(p.config) << p.out;
  EXPECT_EQ(p.config->user_password, c.user);
  EXPECT_EQ(p.config->owner_password, c.owner);
  EXPECT_EQ(p.config->denied, c.denied);
}

// All eight permission switches set to 0, so each one asks for a denial.
const std::vector<std::string> kDenyAll = {"-prtp", "0", "-coep", "0", "-modp", "0", "-comp", "0",
                                           "-asep", "0", "-filp", "0", "-acep", "0", "-hrpp", "0"};

// Joins two argument lists; `a` is taken by value, so the caller's vector is left unchanged.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using P = Permission;
// The four permissions that level 1 can withhold; level 2 can withhold all eight.
const PermissionSet kFirstFour = {P::print, P::modify, P::copy, P::annotations};
const PermissionSet kAllEight = {P::print,    P::modify,        P::copy,  P::annotations,
                                 P::assemble, P::accessibility, P::forms, P::high_resolution_print};

// Worked cases: at level 1, "-prtp 0 -asep 0" denies print only, since assemble is outside the
// first four. At level 2 the same owner password with every switch at "1" denies nothing. Both
// "-up" "" and "-op" "" keep an empty string rather than `nullopt`.
INSTANTIATE_TEST_SUITE_P(
    Levels, Security,
    ::testing::Values(
        // Level 0: passwords are dropped and nothing is denied.
        SecurityCase{plus({"-up", "u", "-op", "o"}, kDenyAll), std::nullopt, std::nullopt, {}},
        // Level 1 knows the first four permissions only.
        SecurityCase{plus({"-sl", "1", "-op", "o"}, kDenyAll), std::nullopt, "o", kFirstFour},
        SecurityCase{{"-sl", "1", "-op", "o", "-prtp", "0", "-asep", "0"}, std::nullopt, "o",
                     {P::print}},
        SecurityCase{plus({"-sl", "2", "-op", "o", "-up", "u"}, kDenyAll), "u", "o", kAllEight},
        SecurityCase{{"-sl", "2", "-op", "o", "-asep", "0"}, std::nullopt, "o", {P::assemble}},
        // Without an owner password nobody could lift a denial: none is applied.
        SecurityCase{plus({"-sl", "2"}, kDenyAll), std::nullopt, std::nullopt, {}},
        // An empty password is a password given.
        SecurityCase{{"-sl", "1", "-op", "o", "-up", ""}, "", "o", {}},
        SecurityCase{{"-sl", "2", "-op", ""}, std::nullopt, "", {}},
        SecurityCase{plus({"-sl", "2", "-op", "o"},
                          {"-prtp", "1", "-coep", "1", "-modp", "1", "-comp", "1", "-asep", "1",
                           "-filp", "1", "-acep", "1", "-hrpp", "1"}),
                     std::nullopt, "o", {}}));

// An empty folder value would name the root folder once the separator is appended: it is
// refused with the message of a missing value.
TEST(ParseCommandLine, AnEmptyFolderIsRefusedLikeAMissingOne) {
  // Expected console texts: a missing value and an empty one get the same message.
  const std::string sd_invalid =
      "Error:\nSource folder is invalid.\n[Usage: -sd \"source folder\"]\n";
  const std::string dd_invalid =
      "Error:\nDestination folder is invalid.\n[Usage: -dd \"set destination folder\"]\n";
  // `message` refers to the two strings above, which outlive the array.
  const struct {
    std::vector<std::string> args;
    const std::string& message;
  } cases[] = {
      {{"-dd", "out", "-sd"}, sd_invalid},  // missing: the message an empty value gets too
      {{"-sd", "", "-dd", "out"}, sd_invalid},
      {{"-dd", "out", "-sd", ""}, sd_invalid},
      {{"-sd", "in", "-dd"}, dd_invalid},
      {{"-sd", "in", "-dd", ""}, dd_invalid},
      {{"-dd", "", "-sd", "in", "-bm", "1", "-df", "all.pdf"}, dd_invalid},
  };
  // Each case must be refused with exactly this console text; the failure output names the first
  // arguments to identify the case.
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.config) << c.args[1];
    EXPECT_EQ(p.out, c.message) << c.args[0] << " " << c.args[1];
  }
  // The root folder given as such is still a folder.
  const Parsed p = parse({"-sd", "/", "-dd", "/"});
  ASSERT_TRUE(p.config) << p.out;
  EXPECT_EQ(p.config->source_folder, "/");
  EXPECT_EQ(p.config->dest_folder, "/");
}

// Encryption asked for but not applied is told once, on the warnings stream only; a command
// line that is refused warns of its refusal only.
TEST(ParseCommandLine, EncryptionThatIsNotAppliedIsWarnedOf) {
  // The full texts of the two warnings this test expects; `no_owner` builds the one that varies by
  // level.
  const std::string ignored =
      "tessconv: -up and -op need -sl 1 or -sl 2: the passwords are ignored and the PDF files "
      "are written unencrypted\n";
  const auto no_owner = [](const char* level) {
    return std::string("tessconv: -sl ") + level +
           " needs an owner password (-op): the PDF files are written unencrypted\n";
  };
  // `err` is the complete warnings text. An empty `err` means the parser must say nothing on the
  // warnings stream.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, ""},
      {{"-sl", "0"}, ""},
      {{"-sl", "1", "-op", "o"}, ""},
      {{"-sl", "2", "-op", "o", "-up", "u"}, ""},
      // An open password without an owner password: the writer refuses the document.
      {{"-sl", "2", "-op", "", "-up", "u"}, ""},
      {{"-up", "u", "-op", "o"}, ignored},
      {{"-sl", "0", "-op", "o"}, ignored},
      {{"-sl", "0", "-up", ""}, ignored},
      {{"-sl", "1"}, no_owner("1")},
      {{"-sl", "2"}, no_owner("2")},
      {{"-sl", "1", "-op", ""}, no_owner("1")},
      // Refused: the refusal alone.
      {{"-sl", "1", "-prtp", "9"}, "tessconv: -prtp \"9\" is not 0 or 1; nothing converted\n"},
      {{"-sl", "0", "-up", "u", "-profile"},
       "tessconv: -profile has no value: it is the last argument; nothing converted\n"},
  };
  // For each case, the warnings must match exactly, and an accepted line must print nothing to the
  // console.
  for (const auto& c : cases) {
    const Parsed p = parse(with_folders(c.args));
    EXPECT_EQ(p.err, c.err) << ::testing::PrintToString(c.args);
    if (p.config) {
      EXPECT_EQ(p.out, "");
    }
    // A case counts as refused exactly when its expected warning carries the refusal suffix.
    const bool refused = c.err.find("; nothing converted") != std::string::npos;
    EXPECT_EQ(p.config.has_value(), !refused) << p.out;
    // Whenever an accepted line warns, the config must not hold a non-empty owner password, so no
    // encryption is applied after a warning.
    if (p.config && !c.err.empty()) {
      EXPECT_FALSE(p.config->owner_password && !p.config->owner_password->empty());
    }
  }
}

// Each switch alone at level 2 with an owner password must deny exactly its own permission. The
// names do not follow the enum's order: -coep maps to copy and -modp to modify.
TEST(ParseCommandLine, EachPermissionSwitchSetsItsOwnDenial) {
  const std::pair<const char*, Permission> switches[] = {
      {"-prtp", P::print},         {"-coep", P::copy},
      {"-modp", P::modify},        {"-comp", P::annotations},
      {"-asep", P::assemble},      {"-filp", P::forms},
      {"-acep", P::accessibility}, {"-hrpp", P::high_resolution_print}};
  for (const auto& [name, permission] : switches) {
    const Parsed p = parse(with_folders({"-sl", "2", "-op", "o", name, "0"}));
    ASSERT_TRUE(p.config) << name << p.out;
    EXPECT_EQ(p.config->denied, PermissionSet{permission}) << name;
  }
}

// Each value is exactly the longest its field takes, and must come back whole. The `Refusals`
// cases show one byte more being refused.
TEST(ParseCommandLine, ValuesUpToTheirFieldSizeAreTakenWhole) {
  struct Case {
    std::vector<std::string> args;
    std::function<std::string(const Config&)> field;
    std::string expected;
  };
  // 510 bytes plus the appended '/' makes 511, the folder limit.
  const std::string sd(510, 's');
  std::string items = "f0";  // 128 names exactly, the last one long
  for (int i = 1; i < 128; ++i) items += "/f" + std::to_string(i);
  // Padding goes onto the last name until the whole value is 65535 bytes long.
  const std::string sf = items + std::string(65535 - items.size(), 'x');
  // The text after the final '/' is cut to its first 511 bytes: an over-long name is shortened,
  // not refused.
  const std::string last_name = sf.substr(sf.rfind('/') + 1, 511);  // a name keeps 511 bytes
  // Starting at "1", each ",1" adds two bytes; stopping at 1535 bytes gives 1 + 767 = 768 items.
  std::string mtif = "1";
  while (mtif.size() < 1535) mtif += ",1";
  // Each case pairs its arguments with a getter for the field under test and the value that field
  // must hold.
  const Case cases[] = {
      {{"-sd", sd, "-dd", "o"}, [](const Config& c) { return c.source_folder; }, sd + "/"},
      {{"-sd", "i", "-dd", sd + "/"}, [](const Config& c) { return c.dest_folder; }, sd + "/"},
      {with_folders({"-sf", sf}),
       [](const Config& c) {
         return std::to_string(c.source_names.size()) + " " + c.source_names.back();
       },
       "128 " + last_name},
      {with_folders({"-df", std::string(511, 'f')}),
       [](const Config& c) { return c.dest_file_name; }, std::string(511, 'f')},
      // 768 items, of which the first 511 are counted.
      {with_folders({"-mtif", mtif}),
       [](const Config& c) { return std::to_string(c.pages.ranges().size()); }, "511"},
      {with_folders({"-sl", "1", "-up", std::string(511, 'u'), "-op", "o"}),
       [](const Config& c) { return c.user_password.value_or("(none)"); }, std::string(511, 'u')},
      {with_folders({"-sl", "1", "-op", std::string(511, 'o')}),
       [](const Config& c) { return c.owner_password.value_or("(none)"); },
       std::string(511, 'o')},
      {with_folders({"-dit", std::string(255, 't')}),
       [](const Config& c) { return c.info.title; }, std::string(255, 't')},
      {with_folders({"-dia", std::string(255, 'a')}),
       [](const Config& c) { return c.info.author; }, std::string(255, 'a')},
      {with_folders({"-dis", std::string(255, 's')}),
       [](const Config& c) { return c.info.subject; }, std::string(255, 's')},
      {with_folders({"-dik", std::string(1279, 'k')}),
       [](const Config& c) { return c.info.keywords; }, std::string(1279, 'k')},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    // The second-to-last argument is the option just before the last value, used to label a
    // failure.
    ASSERT_TRUE(p.config) << c.args[c.args.size() - 2] << "\n" << p.out;
    EXPECT_EQ(c.field(*p.config), c.expected) << c.args[c.args.size() - 2];
  }

  // At level "0" a password is dropped, so its length does not matter.
  const Parsed p = parse(with_folders({"-up", std::string(600, 'u')}));
  ASSERT_TRUE(p.config) << p.out;
  // 600 bytes would exceed the 511 limit, yet the line is accepted at the default level and no
  // password is kept.
  EXPECT_FALSE(p.config->user_password);
}

// The test passes its own reporter so it can ask whether the log is open and write to it after the
// parse. The shared memory streams collect console and warnings text across all three blocks.
TEST(ParseCommandLine, LogFileIsOpenedInItsModeBeforeProfileIsRead) {
  test::TempDir dir;
  const std::string log = dir.file("run.log");
  test::write_file(log, "old\n");
  test::MemoryStream console;
  test::MemoryStream warnings;

  // Append (the default) keeps what is there; overwrite empties the file.
  {
    // Each reporter lives only for its block; the log file is read after the block ends.
    Reporter reporter(console.file(), warnings.file());
    const Parsed p = parse(with_folders({"-logf", log}), &reporter);
    ASSERT_TRUE(p.config);
    EXPECT_EQ(p.config->log_file, log);
    EXPECT_TRUE(reporter.log_open());
  }
  // Append mode left the existing "old\n" line untouched.
  EXPECT_EQ(test::read_file(log), "old\n");
  {
    Reporter reporter(console.file(), warnings.file());
    const Parsed p = parse(with_folders({"-logf", log, "-logm", "overwrite"}), &reporter);
    ASSERT_TRUE(p.config);
    EXPECT_TRUE(reporter.log_open());
    // Written after an overwrite-mode open; the file ends up holding only this record, so the old
    // content was truncated.
    reporter.log("record\n");
  }
  EXPECT_EQ(test::read_file(log), "record\n");

  // A bad -profile is refused after the log was opened, and emptied in overwrite mode.
  {
    Reporter reporter(console.file(), warnings.file());
    const Parsed p = parse(with_folders({"-logf", log, "-logm", "overwrite", "-profile"}),
                           &reporter);
    EXPECT_FALSE(p.config);
    // After the refusal, the reporter's log is no longer open.
    EXPECT_FALSE(reporter.log_open());
  }
  // The overwrite-mode open already truncated the file before -profile was refused, so it is
  // empty.
  EXPECT_EQ(test::read_file(log), "");
  // The console text is shared by all three blocks, so this exact match also shows the two
  // accepted parses printed nothing.
  EXPECT_EQ(console.text(),
            "Error:\nProject file name is invalid.\n"
            "[Usage: -profile \"your project file name\"]\n");
}

// Shared by `Refusals` and `NotTaken`. In `Refusals`, a first argument "<raw>" means the folders
// are not prepended, so those cases can test the folder options themselves.
struct WarningCase {
  std::vector<std::string> args;  // after -sd in -dd out
  std::string err;                // every warning line, without the "tessconv: " of each
};

// Shows a failing case by its argument list.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.args); }

// The warnings' lines, each with its "tessconv: ".
std::string warning_lines(const std::string& text) {
  std::string lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines += "tessconv: " + text.substr(start, end - start + 1);
    start = end + 1;
  }
  return lines;
}

// A command line that converts nothing says why on the warnings stream too, and its console
// message stays the one scripts match.
class Refusals : public ::testing::TestWithParam<WarningCase> {};

// Each refused line must get a config of `nullopt`, a console message starting "Error:\n", and
// exactly the expected warnings.
TEST_P(Refusals, AreWarnedOfWithTheirReason) {
  const WarningCase& c = GetParam();
  std::vector<std::string> args = c.args;
  // Without the marker, the folders are prepended. With it, the marker itself is dropped and the
  // rest is used as given.
  if (args.empty() || args[0] != "<raw>") {
    args.insert(args.begin(), {"-sd", "in", "-dd", "out"});
  } else {
    args.erase(args.begin());
  }
  const Parsed p = parse(args);
  EXPECT_FALSE(p.config);
  // `rfind` at position 0 matches only at the start, so this checks a prefix.
  EXPECT_EQ(p.out.rfind("Error:\n", 0), 0u) << p.out;
  EXPECT_EQ(p.err, warning_lines(c.err));
}

// Gives `count` names, each followed by '/'; for example, 2 gives "p0.tif/p1.tif/".
std::string many_names(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "p" + std::to_string(i) + ".tif/";
  return text;
}

// The cases show how values are quoted. A newline appears as "\x0A" and quotes are escaped. A
// 100-byte value is cut to 60 bytes with its length added. Passwords are named only by their
// option. The length refusals count the folder's appended separator, so 511 bytes of -sd report
// 512.
INSTANTIATE_TEST_SUITE_P(
    Reasons, Refusals,
    ::testing::Values(
        WarningCase{{"<raw>", "-dd", "out", "-bm", "0"}, "-sd is not given; nothing converted\n"},
        WarningCase{{"<raw>", "-sd", "", "-dd", "out"}, "-sd is empty; nothing converted\n"},
        WarningCase{{"<raw>", "-sd", "in", "-dd"},
                    "-dd has no value: it is the last argument; nothing converted\n"},
        WarningCase{{"<raw>", "-sd", std::string(511, 's'), "-dd", "out"},
                    "-sd with its separator is 512 bytes long, more than the 511 it may hold; "
                    "nothing converted\n"},
        WarningCase{{"-bm", "2"}, "-bm \"2\" is not 0 or 1; nothing converted\n"},
        WarningCase{{"-sl", "3"}, "-sl \"3\" is not 0, 1 or 2; nothing converted\n"},
        WarningCase{{"-bkm", "yes"}, "-bkm \"yes\" is not 0 or 1; nothing converted\n"},
        WarningCase{{"-pdfa", "1b"}, "-pdfa \"1b\" is not 2b; nothing converted\n"},
        WarningCase{{"-pdfa", "2b", "-sl", "1", "-op", "o"},
                    "-pdfa 2b cannot be encrypted: PDF/A forbids encryption, and -sl 1 asks for "
                    "it; nothing converted\n"},
        WarningCase{{"-ps", "Default"},
                    "-ps \"Default\" is not default or auto; nothing converted\n"},
        WarningCase{{"-logm", "new"},
                    "-logm \"new\" is not overwrite or append; nothing converted\n"},
        // A value is shown on one line, and cut when long.
        WarningCase{{"-bs", "1\n\"2\""}, "-bs \"1\\x0A\\\"2\\\"\" is not 0 or 1; nothing converted\n"},
        WarningCase{{"-om", std::string(100, 'o')},
                    "-om \"" + std::string(60, 'o') +
                        "\"... (100 bytes) is not 0 or 1; nothing converted\n"},
        WarningCase{{"-mtif", ""}, "-mtif is empty; nothing converted\n"},
        WarningCase{{"-mtif", "1-2-3"},
                    "-mtif \"1-2-3\" is neither all nor page numbers and ranges such as "
                    "\"2-18, 1\"; nothing converted\n"},
        WarningCase{{"-bm", "1"}, "-bm 1 needs -df, the name of the one PDF file; nothing converted\n"},
        WarningCase{{"-bm", "1", "-df", ""}, "-df is empty; nothing converted\n"},
        WarningCase{{"-df", ""}, "-df is empty; nothing converted\n"},
        WarningCase{{"-sl", "1", "-up", "u"},
                    "-up needs an owner password (-op); nothing converted\n"},
        // The passwords themselves are never shown.
        WarningCase{{"-sl", "2", "-up", "secret", "-op", "secret"},
                    "-up and -op give the same password; nothing converted\n"},
        WarningCase{{"-sl", "2", "-op", std::string(512, 'o')},
                    "-op is 512 bytes long, more than the 511 it may hold; nothing converted\n"},
        WarningCase{{"-dit", std::string(256, 't')},
                    "-dit is 256 bytes long, more than the 255 it may hold; nothing converted\n"},
        WarningCase{{"-sf", many_names(129)},
                    "-sf names 129 files, more than the 128 it may hold (-sfl reads a list file "
                    "of any length); nothing converted\n"},
        // A list file: given with -sf, empty or missing, or one the system cannot read.
        WarningCase{{"-sf", "a.tif", "-sfl", "-"},
                    "-sf and -sfl are both given: the sources come from one of them; nothing "
                    "converted\n"},
        WarningCase{{"-sfl", ""}, "-sfl is empty; nothing converted\n"},
        WarningCase{{"-sfl"}, "-sfl has no value: it is the last argument; nothing converted\n"},
        WarningCase{{"-sfl", std::string(512, 'l')},
                    "-sfl is 512 bytes long, more than the 511 it may hold; nothing converted\n"},
        WarningCase{{"-sfl", "/no/such/list.txt"},
                    "source list \"/no/such/list.txt\" cannot be read: No such file or "
                    "directory; nothing converted\n"},
        WarningCase{{"-sfl", "/"},
                    "source list \"/\" cannot be read: Is a directory; nothing converted\n"},
        WarningCase{{"-profile"},
                    "-profile has no value: it is the last argument; nothing converted\n"}));

// Arguments the run does not take, and options that change nothing, are told one line each;
// the run goes on as the command line's rules say.
class NotTaken : public ::testing::TestWithParam<WarningCase> {};

// An accepted line keeps the console silent and puts each ignored argument or ineffective option
// on its own warnings line.
TEST_P(NotTaken, IsWarnedOfAndTheRunGoesOn) {
  const Parsed p = parse(with_folders(GetParam().args));
  ASSERT_TRUE(p.config) << p.out;
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, warning_lines(GetParam().err));
}

// A misspelled option is ignored and named with a close option and the value currently counting
// for it. The value that followed it then counts as a stray argument and gets its own line. The
// last case is accepted yet warns that nothing is converted, since an empty -sf names no file.
INSTANTIATE_TEST_SUITE_P(
    Arguments, NotTaken,
    ::testing::Values(
        WarningCase{{}, ""},
        // A misspelled option, with the one it may have meant and what counts for that one.
        WarningCase{{"-mtiff", "all"},
                    "ignored \"-mtiff\": no such option; -mtif is not given: only the first "
                    "page of each file is converted\n"
                    "ignored \"all\": neither an option nor an option's value\n"},
        WarningCase{{"-cope", "0"},
                    "ignored \"-cope\": no such option; -coep is not given: 1 counts\n"
                    "ignored \"0\": neither an option nor an option's value\n"},
        WarningCase{{"-mtif", "3", "-MTIFF", "all"},
                    "ignored \"-MTIFF\": no such option; -mtif \"3\" counts\n"
                    "ignored \"all\": neither an option nor an option's value\n"},
        WarningCase{{"-sd=elsewhere"}, "ignored \"-sd=elsewhere\": no such option; -sd \"in\" counts\n"},
        // Without -sfl the whole folder is converted: a shard's misspelled list is told of.
        WarningCase{{"-sfl=shard.txt"},
                    "ignored \"-sfl=shard.txt\": no such option; -sfl is not given: -sf or the "
                    "source folder gives the sources\n"},
        WarningCase{{"-x", "--version"},
                    "ignored \"-x\": no such option\n"
                    "ignored \"--version\": it is an option only alone (tessconv --version)\n"},
        // A repeat: the first occurrence counts.
        WarningCase{{"-om", "0", "-OM", "1"}, "ignored the repeated -OM \"1\": the first, -om \"0\" counts\n"},
        WarningCase{{"-om", "0", "-om"},
                    "ignored the repeated -om (the last argument, without a value): the first, "
                    "-om \"0\" counts\n"},
        WarningCase{{"-sd", "again", "-dd", "again"},
                    "ignored the repeated -sd \"again\": the first, -sd \"in\" counts\n"
                    "ignored the repeated -dd \"again\": the first, -dd \"out\" counts\n"},
        WarningCase{{"-sl", "2", "-op", "first", "-op", "second"},
                    "ignored the repeated -op: the first, -op counts\n"},
        // A value that spells an option is that option too: nothing is left over.
        WarningCase{{"-dit", "-om", "1"}, ""},
        // Accepted, and changing nothing.
        WarningCase{{"-df", "all.pdf"},
                    "-df \"all.pdf\" has no effect: only -bm 1 writes one PDF file of that name\n"},
        WarningCase{{"-prtp", "0", "-coep", "1"},
                    "-prtp 0 has no effect: permissions are withheld only with -sl 1 or -sl 2 and "
                    "an owner password (-op)\n"},
        WarningCase{{"-sl", "1", "-op", "o", "-prtp", "0", "-asep", "0"},
                    "-asep 0 has no effect at -sl 1: 40-bit RC4 cannot withhold that permission "
                    "(-sl 2 can)\n"},
        WarningCase{{"-sl", "2", "-op", "o", "-prtp", "0", "-hrpp", "0"}, ""},
        WarningCase{{"-logm", "overwrite"}, "-logm \"overwrite\" has no effect without -logf\n"},
        WarningCase{{"-bkm", "1"},
                    "-bkm 1 has no effect: bookmarks are made only in the one PDF file of -bm 1\n"},
        WarningCase{{"-bm", "1", "-df", "all.pdf", "-bkm", "1"}, ""},
        WarningCase{{"-profile", "project.xml"}, "-profile has no effect: project files are not read\n"},
        WarningCase{{"-sf", ""}, "-sf is empty: it names no file; nothing converted\n"}));

// SOURCE_DATE_EPOCH: whole seconds in decimal digits alone, up to the last second of 9999;
// anything else dates the documents by the clock, and says so.
TEST(SourceDateEpoch, DigitsAloneFixTheTime) {
  // A null value stands for an unset variable: no time and no warning. A set value that is refused
  // gives no time and a warning.
  struct Case {
    const char* value;
    std::optional<std::int64_t> seconds;
  };
  // The boundary pair: 253402300799 is accepted and the next second refused. A sign, a leading
  // space, a fraction and a value too large for 64 bits are each refused.
  const Case cases[] = {
      {nullptr, std::nullopt},        {"0", 0},
      {"1700000000", 1700000000},     {"253402300799", 253402300799},
      {"253402300800", std::nullopt}, {"", std::nullopt},
      {"-1", std::nullopt},           {" 1700000000", std::nullopt},
      {"1700000000.5", std::nullopt}, {"9999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    // Labels any failure with the value tried, or "(not set)" for null.
    SCOPED_TRACE(c.value != nullptr ? c.value : "(not set)");
    test::MemoryStream console;
    test::MemoryStream warnings;
    Reporter reporter(console.file(), warnings.file());
    EXPECT_EQ(read_source_date_epoch(c.value, reporter), c.seconds);
    // A warning is expected exactly when the variable is set but no time came back.
    const bool warned = c.value != nullptr && !c.seconds;
    EXPECT_EQ(warnings.text().find("is not a number of seconds") != std::string::npos, warned)
        << warnings.text();
  }
}

}  // namespace
}  // namespace tessconv
