/*
 * Tests find_option, is_page_range_text and parse_command_line. The parse helper builds an argv
 * with the program's path first and a null end, captures what the parser prints and closes any run
 * log it opened; settings are then read back from the global conv_settings, source_list and
 * page_range_list, which parse_command_line resets on each call. Parameterized cases cover
 * passwords and applied denials per security level, and boundary cases show values taken whole at
 * their field limits.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/settings.h"
#include "sources/page_ranges.h"
#include "sources/source_files.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

using Denials = std::array<int, perm_count>;

struct Parsed {
  int result;
  std::string out;  // what the parser printed
};

// Parses `args` as the arguments after the program's path.
Parsed parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"tessconv"};
  for (const auto& a : args) argv.push_back(a.c_str());
  // The null entry is not counted in argc, just as argv[argc] is for a real main.
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  const int result = parse_command_line(static_cast<int>(argv.size()) - 1, argv.data());
  Parsed parsed{result, ::testing::internal::GetCapturedStdout()};
  // Closed after the capture, so a log opened by -logf does not stay open into the next parse.
  close_run_log();
  return parsed;
}

std::vector<std::string> with_folders(std::vector<std::string> args) {
  // -sd and -dd are required, so each case gets both ahead of its own options.
  args.insert(args.begin(), {"-sd", "in", "-dd", "out"});
  return args;
}

TEST(FindOption, MatchesNamesWithoutRegardToCaseAndTakesTheFirst) {
  // argc 7 leaves the null end out of the scan.
  const char* argv[] = {"tessconv", "-dit", "-SD", "x", "-sd", "y", "-Sd", nullptr};
  EXPECT_EQ(find_option(argv, "-sd", 7), 2);
  EXPECT_EQ(find_option(argv, "-DIT", 7), 1);
  EXPECT_EQ(find_option(argv, "-dd", 7), -1);
  EXPECT_EQ(find_option(argv, "-s", 7), -1);  // whole arguments only
  EXPECT_EQ(find_option(argv, "-sd", 2), -1);  // only the first argc arguments are looked at
}

TEST(PageRangeText, AcceptsDigitsCommasHyphensSpacesAndBackspace) {
  EXPECT_EQ(is_page_range_text(""), 1);
  EXPECT_EQ(is_page_range_text("0123456789, -"), 1);
  EXPECT_EQ(is_page_range_text("1\b"), 1);
  EXPECT_EQ(is_page_range_text("1\t"), 0);
  EXPECT_EQ(is_page_range_text("all"), 0);
  EXPECT_EQ(is_page_range_text("1;2"), 0);
  // The NUL byte inside the view is checked like any other byte and refused.
  EXPECT_EQ(is_page_range_text(std::string_view("1\0", 2)), 0);
}

TEST(ParseCommandLine, FillsTheSettingsFromTheOptionsAndTheirDefaults) {
  // Only the two required folders: everything else takes its default, and "out/" keeps its single
  // separator.
  Parsed p = parse({"-sd", "in", "-dd", "out/"});
  ASSERT_EQ(p.result, 1) << p.out;
  EXPECT_EQ(p.out, "");
  const ConvSettings& s = conv_settings;
  EXPECT_EQ(s.source_folder, "in/");
  EXPECT_EQ(s.dest_folder, "out/");
  EXPECT_EQ(s.source_mode, 1);
  EXPECT_EQ(s.build_mode, "0");
  EXPECT_EQ(s.show_status, "1");
  EXPECT_EQ(s.page_size, 5);
  EXPECT_EQ(s.overwrite_mode, "0");
  EXPECT_EQ(s.security_level, "0");
  EXPECT_EQ(s.log_requested, 0);
  EXPECT_EQ(s.log_mode, LogMode::append);
  EXPECT_EQ(s.deny, Denials{});
  // With -mtif absent the default selection, first page only, is in force.
  EXPECT_EQ(page_range_list.mode(), RangeMode::first_page_only);

  // One option of each kind with a value; -sd "" becomes "/" once the separator is added.
  p = parse({"-sd", "", "-dd", "o", "-sf", "a.tif//b.tif", "-bm", "1", "-df", "all.pdf", "-bs",
             "0", "-ps", "auto", "-mtif", "2-3, 9", "-om", "1", "-sl", "2", "-dit", "T", "-dia",
             "A", "-dis", "S", "-dik", "K", "-logm", "overwrite", "-profile", "p"});
  ASSERT_EQ(p.result, 1) << p.out;
  EXPECT_EQ(s.source_folder, "/");
  EXPECT_EQ(s.source_mode, 0);
  EXPECT_EQ(s.source_list_text, "a.tif//b.tif");
  EXPECT_EQ(source_list.entries, (std::vector<std::string>{"a.tif", "b.tif"}));
  EXPECT_EQ(s.build_mode_value, 1);
  EXPECT_EQ(s.dest_file_name, "all.pdf");
  EXPECT_EQ(s.show_status, "0");
  EXPECT_EQ(s.page_size, 0);
  EXPECT_EQ(s.page_range_text, "2-3, 9");
  EXPECT_EQ(page_range_list.mode(), RangeMode::page_list);
  EXPECT_EQ(page_range_list.ranges().size(), 2u);
  EXPECT_EQ(s.overwrite_mode, "1");
  EXPECT_EQ(s.security_level_value, 2);
  EXPECT_EQ(s.doc_title, "T");
  EXPECT_EQ(s.doc_author, "A");
  EXPECT_EQ(s.doc_subject, "S");
  EXPECT_EQ(s.doc_keywords, "K");
  EXPECT_EQ(s.log_mode, LogMode::overwrite);
  // -logm alone does not ask for a log; log_requested follows -logf only.
  EXPECT_EQ(s.log_requested, 0);

  // An empty -sf value still selects list mode, with no names at all.
  p = parse(with_folders({"-sf", ""}));
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(s.source_mode, 0);
  EXPECT_TRUE(source_list.entries.empty());

  p = parse(with_folders({"-mtif", "all"}));
  ASSERT_EQ(p.result, 1);
  // "all" is accepted only as the whole value and selects every page.
  EXPECT_EQ(page_range_list.mode(), RangeMode::all_pages);
}

struct SecurityCase {
  std::vector<std::string> args;
  int user_set;
  int owner_set;
  Denials applied;
};

// Lets gtest name each parameter by its arguments instead of by raw bytes.
void PrintTo(const SecurityCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << "'" << a << "' ";
}

class Security : public ::testing::TestWithParam<SecurityCase> {};

TEST_P(Security, PasswordsAndAppliedDenials) {
  const SecurityCase& c = GetParam();
  const Parsed p = parse(with_folders(c.args));
  // Every case is a valid command line; only the stored flags and denials differ.
  ASSERT_EQ(p.result, 1) << p.out;
  EXPECT_EQ(conv_settings.user_password_set, c.user_set);
  EXPECT_EQ(conv_settings.owner_password_set, c.owner_set);
  // A dropped password leaves its text empty, not just its flag at 0.
  if (c.owner_set == 0) {
    EXPECT_EQ(conv_settings.owner_password, "");
  }
  if (c.user_set == 0) {
    EXPECT_EQ(conv_settings.user_password, "");
  }
  EXPECT_EQ(conv_settings.applied_denials, c.applied);
}

// Every permission switch set to 0, so every permission is denied.
const std::vector<std::string> kDenyAll = {"-prtp", "0", "-coep", "0", "-modp", "0", "-comp", "0",
                                           "-asep", "0", "-filp", "0", "-acep", "0", "-hrpp", "0"};

// Concatenates two argument lists, a's arguments first.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Denials order: print, modify, copy, annotations, assemble, accessibility, forms, hi-res print.
INSTANTIATE_TEST_SUITE_P(
    Levels, Security,
    ::testing::Values(
        // Level 0: passwords are dropped and nothing is denied.
        SecurityCase{plus({"-up", "u", "-op", "o"}, kDenyAll), 0, 0, {}},
        // Level 1 knows the first four permissions only.
        SecurityCase{plus({"-sl", "1", "-op", "o"}, kDenyAll), 0, 1, {1, 1, 1, 1, 0, 0, 0, 0}},
        SecurityCase{{"-sl", "1", "-op", "o", "-prtp", "0", "-asep", "0"},
                     0, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        SecurityCase{plus({"-sl", "2", "-op", "o", "-up", "u"}, kDenyAll), 1, 1,
                     {1, 1, 1, 1, 1, 1, 1, 1}},
        SecurityCase{{"-sl", "2", "-op", "o", "-asep", "0"}, 0, 1, {0, 0, 0, 0, 1, 0, 0, 0}},
        // Without an owner password nobody could lift a denial: none is applied.
        SecurityCase{plus({"-sl", "2"}, kDenyAll), 0, 0, {}},
        SecurityCase{{"-sl", "1", "-op", "o", "-up", ""}, 1, 1, {}},
        SecurityCase{plus({"-sl", "2", "-op", "o"},
                          {"-prtp", "1", "-coep", "1", "-modp", "1", "-comp", "1", "-asep", "1",
                           "-filp", "1", "-acep", "1", "-hrpp", "1"}),
                     0, 1, {}}));

TEST(ParseCommandLine, EachPermissionSwitchSetsItsOwnDenial) {
  const std::pair<const char*, Permission> switches[] = {
      {"-prtp", perm_print},     {"-coep", perm_copy},       {"-modp", perm_modify},
      {"-comp", perm_annots},    {"-asep", perm_assemble},   {"-filp", perm_forms},
      {"-acep", perm_accessible}, {"-hrpp", perm_hires_print}};
  for (const auto& [name, permission] : switches) {
    // Level "2" with an owner password applies every denial, so applied_denials must equal deny,
    // with a single 1 at the switch's index.
    const Parsed p = parse(with_folders({"-sl", "2", "-op", "o", name, "0"}));
    ASSERT_EQ(p.result, 1) << name << p.out;
    Denials expected{};
    expected[permission] = 1;
    EXPECT_EQ(conv_settings.deny, expected) << name;
    EXPECT_EQ(conv_settings.applied_denials, expected) << name;
  }
}

TEST(ParseCommandLine, ValuesUpToTheirFieldSizeAreTakenWhole) {
  struct Case {
    std::vector<std::string> args;
    const std::string* field;
    std::string expected;
  };
  // 510 bytes plus the appended separator gives a 511-byte folder.
  const std::string sd(510, 's');
  std::string items = "f0";  // 128 names exactly, the last one long
  for (int i = 1; i < 128; ++i) items += "/f" + std::to_string(i);
  // Padding the last name with 'x' brings the list text to exactly 65535 bytes while keeping 128
  // names.
  const std::string sf = items + std::string(65535 - items.size(), 'x');
  std::string mtif = "1";
  while (mtif.size() < 1535) mtif += ",1";
  const ConvSettings& s = conv_settings;
  const Case cases[] = {
      {{"-sd", sd, "-dd", "o"}, &s.source_folder, sd + "/"},
      {{"-sd", "i", "-dd", sd + "/"}, &s.dest_folder, sd + "/"},
      {with_folders({"-sf", sf}), &s.source_list_text, sf},
      {with_folders({"-df", std::string(511, 'f')}), &s.dest_file_name, std::string(511, 'f')},
      {with_folders({"-mtif", mtif}), &s.page_range_text, mtif},
      {with_folders({"-sl", "1", "-up", std::string(511, 'u'), "-op", "o"}), &s.user_password,
       std::string(511, 'u')},
      {with_folders({"-sl", "1", "-op", std::string(511, 'o')}), &s.owner_password,
       std::string(511, 'o')},
      {with_folders({"-dit", std::string(255, 't')}), &s.doc_title, std::string(255, 't')},
      {with_folders({"-dia", std::string(255, 'a')}), &s.doc_author, std::string(255, 'a')},
      {with_folders({"-dis", std::string(255, 's')}), &s.doc_subject, std::string(255, 's')},
      {with_folders({"-dik", std::string(1279, 'k')}), &s.doc_keywords, std::string(1279, 'k')},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    // c.args[size - 2] is the name of the last option, the one under test.
    ASSERT_EQ(p.result, 1) << c.args[c.args.size() - 2] << "\n" << p.out;
    EXPECT_EQ(*c.field, c.expected) << c.args[c.args.size() - 2];
  }

  // At level "0" a password is dropped, so its length does not matter.
  const Parsed p = parse(with_folders({"-up", std::string(600, 'u')}));
  EXPECT_EQ(p.result, 1) << p.out;
  EXPECT_EQ(conv_settings.user_password, "");
}

TEST(ParseCommandLine, LogFileIsOpenedInItsModeBeforeProfileIsRead) {
  test::TempDir dir;
  const std::string log = dir.file("run.log");
  // The file starts with "old\n", so the two modes can be told apart.
  test::write_file(log, "old\n");

  // Append (the default) keeps what is there; overwrite empties the file.
  Parsed p = parse(with_folders({"-logf", log}));
  ASSERT_EQ(p.result, 1) << p.out;
  EXPECT_EQ(test::read_file(log), "old\n");
  // Called directly rather than through parse, so the log stays open after parsing and can be
  // written to.
  std::vector<const char*> argv = {"tessconv", "-sd", "i", "-dd", "o", "-logf", log.c_str(),
                                   "-logm", "overwrite", nullptr};
  // argc 9 counts the program's path and the eight arguments, not the null end.
  ASSERT_EQ(parse_command_line(9, argv.data()), 1);
  EXPECT_TRUE(run_log_open());
  log_write("record\n");
  close_run_log();
  // Overwrite emptied "old\n" when the log was opened, before any record was written.
  EXPECT_EQ(test::read_file(log), "record\n");
}

}  // namespace
}  // namespace tessconv
