// Multi-page files with old-style JPEG pages: every page comes from the PackBits copy made in the
// application-data folder, and the copy is gone when the run ends.
#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

const PageSize kStepChart{998.4, 208.8};  // the old-style JPEG page, 4160 x 870 at 300 dpi

struct OjpegCase {
  std::string file;
  std::vector<PageSize> pages;  // -ps auto, -mtif all
};
void PrintTo(const OjpegCase& c, std::ostream* os) { *os << c.file; }

const std::vector<OjpegCase>& ojpeg_cases() {
  static const std::vector<OjpegCase> cases = {
      {"ojpeg-first-3p.tif", {kStepChart, {144, 96}, {38.4, 57.6}}},
      {"ojpeg-middle-3p.tif", {{144, 108}, kStepChart, {90, 61.2}}},
      // Page 4 (16-bit separate planes after a contiguous first page) cannot be copied; the copy
      // holds three pages. Page 2 is turned a quarter by its orientation.
      {"ojpeg-layouts-4p.tif", {kStepChart, {70, 100}, {43.2, 43.2}}},
      {"ojpeg-two-ojpeg-2p.tif", {kStepChart, kStepChart}},
      // Page 3 is cut off inside its pixel data: the copy ends after page 2.
      {"ojpeg-truncated-3p.tif", {kStepChart, {144, 96}}},
  };
  return cases;
}

class OjpegCopy : public ConverterTest, public ::testing::WithParamInterface<OjpegCase> {
 protected:
  std::string corpus_file(const std::string& name) const {
    return corpus_dir() + "/ojpeg/" + name;
  }
};

TEST_P(OjpegCopy, AllPagesComeFromTheCopyWhichIsThenRemoved) {
  TESSCONV_REQUIRE_CORPUS();
  const OjpegCase& c = GetParam();
  const RunResult r = run({"-sd", corpus_dir() + "/ojpeg", "-sf", c.file, "-dd", out, "-ps",
                           "auto", "-mtif", "all"});
  ASSERT_EQ(r.exit_status, 0);
  // The copy's own progress shows that it was made.
  EXPECT_NE(r.out.find("\tAnalyzing Current Tiff File: "), std::string::npos) << r.out;
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{c.file + ".pdf"});
  EXPECT_EQ(rounded(read_pdf(dest(c.file + ".pdf")).pages), c.pages);
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Corpus, OjpegCopy, ::testing::ValuesIn(ojpeg_cases()),
                         [](const auto& param_info) {
                           std::string name = param_info.param.file.substr(0, param_info.param.file.find('.'));
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// One combined document of every file: each copy is made and removed in turn.
TEST_F(ConverterTest, CombinedDocumentOfEveryOjpegFile) {
  TESSCONV_REQUIRE_CORPUS();
  const RunResult r = run({"-sd", corpus_dir() + "/ojpeg", "-dd", out, "-bm", "1", "-df",
                           "all.pdf", "-ps", "auto", "-mtif", "all"});
  // The folder's files in the order of their names.
  std::map<std::string, std::vector<PageSize>> by_name;
  for (const auto& c : ojpeg_cases()) by_name[c.file] = c.pages;
  std::vector<PageSize> expected;
  for (const auto& [file, pages] : by_name) expected.insert(expected.end(), pages.begin(), pages.end());
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"all.pdf"}) << r.out;
  EXPECT_EQ(rounded(read_pdf(dest("all.pdf")).pages), expected);
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

// A file already in the application-data folder under the source's name is neither replaced nor
// removed: the copy takes another name and goes away alone.
TEST_F(ConverterTest, FileUnderTheCopysNameIsLeftAlone) {
  TESSCONV_REQUIRE_CORPUS();
  const std::string mine = app_data + "/ojpeg-middle-3p.tif";
  write_file(mine, "the user's own file\n");
  const RunResult r = run({"-sd", corpus_dir() + "/ojpeg", "-sf", "ojpeg-middle-3p.tif", "-dd",
                           out, "-ps", "auto", "-mtif", "all"});
  EXPECT_NE(r.out.find("\tAnalyzing Current Tiff File: "), std::string::npos) << r.out;
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{"ojpeg-middle-3p.tif"});
  EXPECT_EQ(read_file(mine), "the user's own file\n");
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"ojpeg-middle-3p.tif.pdf"});
  EXPECT_EQ(rounded(read_pdf(dest("ojpeg-middle-3p.tif.pdf")).pages),
            (std::vector<PageSize>{{144, 108}, kStepChart, {90, 61.2}}));
}

// Without an application-data folder no copy is written anywhere: the source itself is converted.
TEST_F(ConverterTest, NoApplicationDataFolderConvertsTheSource) {
  TESSCONV_REQUIRE_CORPUS();
  const RunResult r = run({"-sd", corpus_dir() + "/ojpeg", "-sf", "ojpeg-middle-3p.tif", "-dd",
                           out, "-ps", "auto", "-mtif", "all"},
                          {{"XDG_DATA_HOME", ""}, {"HOME", ""}});
  EXPECT_EQ(r.out.find("Analyzing Current Tiff File: "), std::string::npos) << r.out;
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"ojpeg-middle-3p.tif.pdf"});
  EXPECT_EQ(rounded(read_pdf(dest("ojpeg-middle-3p.tif.pdf")).pages),
            (std::vector<PageSize>{{144, 108}, kStepChart, {90, 61.2}}));
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessconv::test
