// What a Unix user reaches for: `tessconv --version`, and the program and its manual page as
// `cmake --install` lays them out.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tessconv::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "4.5.0" from libtiff's "LIBTIFF, Version 4.5.0\nCopyright ...".
std::string libtiff_version_here() {
  const std::string text = TIFFGetVersion();
  const std::size_t at = text.find("Version ") + 8;
  return text.substr(at, text.find_first_of(" \n", at) - at);
}

// Alone, --version prints only its answer (no banner), so that a script can read it. The
// libraries this test links are the same packages' as those the program is built with.
TEST(Version, NamesTheProgramAndTheLibrariesItIsBuiltWith) {
  const RunResult r = run_tessconv({"--version"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], "tessconv 1.5 build 100305");
  EXPECT_EQ(lines[1], "libtiff " + libtiff_version_here());
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(libjpeg(-turbo [0-9.]+ \(libjpeg \w+\)| \w+))")))
      << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(libdeflate [0-9]+\.[0-9]+(\.[0-9]+)?)")))
      << lines[3];
  EXPECT_EQ(lines[4], std::string("zlib ") + zlibVersion());
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(nettle [0-9]+\.[0-9]+)"))) << lines[5];
}

TEST(Installation, PutsTheProgramAndItsManualPageUnderThePrefix) {
  TempDir prefix;
  const RunResult install = run_program(
      TESSCONV_CMAKE_COMMAND, {"--install", TESSCONV_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;

  const std::string program = prefix.file("bin/tessconv");
  struct stat st;
  ASSERT_EQ(stat(program.c_str(), &st), 0) << install.out;
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  const RunResult version = run_program(program, {"--version"});
  EXPECT_EQ(lines_of(version.out).at(0), "tessconv 1.5 build 100305");

  const std::string page = prefix.file("share/man/man1/tessconv.1");
  ASSERT_TRUE(file_exists(page)) << install.out;
  EXPECT_EQ(read_file(page), read_file(TESSCONV_MAN_PAGE));
}

// The page as man shows it: ASCII, one long line per paragraph, no word hyphenated.
std::string rendered_manual_page(std::string* warnings) {
  const RunResult r = run_program("/usr/bin/groff", {"-man", "-ww", "-Tascii", "-rHY=0",
                                                     "-rLL=400n", "-P-cbou", TESSCONV_MAN_PAGE});
  *warnings = r.err;
  std::string text;
  for (const char c : r.out) {
    const bool space = c == ' ' || c == '\n';
    if (!space || (!text.empty() && text.back() != ' ')) text += space ? ' ' : c;
  }
  return text;
}

TEST(ManualPage, DescribesEveryOptionAndQuotesTheProgramsTextsExactly) {
  if (!file_exists("/usr/bin/groff")) GTEST_SKIP() << "no groff";
  std::string warnings;
  const std::string text = rendered_manual_page(&warnings);
  EXPECT_EQ(warnings, "");

  // Every option of the usage text, and those it does not name.
  std::vector<std::string> options = {"-profile", "-workers", "-sfl", "--version", "--help"};
  const std::regex usage_option(R"(^   [<\[](-[a-z]+)[>\]])");
  for (const std::string& line : lines_of(run_tessconv({}).out)) {
    std::smatch m;
    if (std::regex_search(line, m, usage_option)) options.push_back(m[1]);
  }
  ASSERT_EQ(options.size(), 5u + 26u);
  const std::string source = read_file(TESSCONV_MAN_PAGE);
  for (const std::string& option : options) {
    // An entry of its own: ".B \-\-version", ".BI \-sd folder", ".BR \-bm 0|1".
    std::string escaped;
    for (const char c : option) escaped += c == '-' ? std::string("\\\\-") : std::string(1, c);
    EXPECT_TRUE(std::regex_search(source, std::regex("\n\\.(TP|TQ)\n\\.B[IR]? " + escaped + "( |\n)")))
        << option;
  }

  // The console's, the run log's and standard error's texts, byte for byte as the program
  // writes them: scripts copy them from here.
  const std::string rows(74, '-');
  for (const char* fixed :
       {"Tessivor (Client) Version: v1.5 build 100305", "Building...",
        "Total File(s) Converted: ", "Current Tiff Page(s) Converted: ",
        "Analyzing Current Tiff File: ", "Building complete successful!",
        "No file has been converted to PDF document!",
        "Destination PDF file already exist,skip building it.",
        "Destination PDF file already exist, skip building it.",
        "Destination PDF file open failed. (file name invalid? or file already opened?)",
        "Destination PDF file name: ",
        "Destination log file open failed. (file name invalid? or file already opened?)",
        "Destination log file name: ", "Ensure your free disk space is enough!",
        "Invalide folder name!", "Build_Ok", "Skipped (Unsurpported File Type)",
        "Building Start: YYYY/MM/DD hh:mm:ss", "Building Finished: YYYY/MM/DD hh:mm:ss",
        rows.c_str(), "\"tessconv: \"", "; nothing converted",
        "ignored the repeated ", "no such option", "has no effect", "not written",
        "interrupted: destination not written", "; it held 3 sources, in/a.tif to in/c.tif",
        "cannot be created: ", "Couldn't write the output file ", "pages converted; page ",
        "EXIT STATUS", "status 0 on every path"}) {
    EXPECT_NE(text.find(fixed), std::string::npos) << fixed;
  }
}

}  // namespace
}  // namespace tessconv::test
