// Multi-page files with old-style JPEG pages: every page the PackBits copy made in the
// application-data folder holds comes from it, the others from the source itself, and the copy
// is gone when the run ends.
#include <sys/stat.h>

#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

// The corpus files' pages told apart by their sizes under -ps auto.
const PageSize kStepChart{998.4, 208.8};  // the old-style JPEG page, 4160 x 870 at 300 dpi
const PageSize kRed2{144, 96};            // page 2 of ojpeg-first-3p and ojpeg-truncated-3p
const PageSize kBlue3{38.4, 57.6};        // page 3 of ojpeg-first-3p and ojpeg-truncated-3p
const PageSize kGreen2{70, 100};          // page 2 of ojpeg-layouts-4p, turned by its orientation
const PageSize kOrange3{43.2, 43.2};      // page 3 of ojpeg-layouts-4p
const PageSize kPurple4{56.7, 35.4};      // page 4 of ojpeg-layouts-4p

struct OjpegCase {
  std::string file;
  std::vector<PageSize> pages;  // -ps auto, -mtif all
};
void PrintTo(const OjpegCase& c, std::ostream* os) { *os << c.file; }

const std::vector<OjpegCase>& ojpeg_cases() {
  static const std::vector<OjpegCase> cases = {
      {"ojpeg-first-3p.tif", {kStepChart, kRed2, kBlue3}},
      {"ojpeg-middle-3p.tif", {{144, 108}, kStepChart, {90, 61.2}}},
      // Page 4 (16-bit separate planes after a contiguous first page) cannot be copied; the copy
      // holds three pages, and page 4 comes from the source.
      {"ojpeg-layouts-4p.tif", {kStepChart, kGreen2, kOrange3, kPurple4}},
      {"ojpeg-two-ojpeg-2p.tif", {kStepChart, kStepChart}},
      // Page 3 is cut off inside its pixel data: the copy ends after page 2, and page 3 cannot
      // be loaded from the source either.
      {"ojpeg-truncated-3p.tif", {kStepChart, kRed2}},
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

// A page number means the source's page, whether or not a copy was made and however short the
// copy is: a run with the copy gives the pages and loss lines a run without it gives. The copy
// stops at the first page it cannot take; the pages from there on are loaded from the source.
struct PageNumberCase {
  std::string name;
  std::string file;     // from the corpus
  int broken_page;      // 0-based page made unreadable in the run's copy of the file, or -1
  std::string selection;
  std::vector<PageSize> pages;
  std::string loss;           // the loss line's text before its reason; "" when nothing is lost
  bool planar_refusal;        // the copier refuses a page with its planar-configuration message
};
void PrintTo(const PageNumberCase& c, std::ostream* os) { *os << c.name; }

class OjpegPageNumbers : public ConverterTest,
                         public ::testing::WithParamInterface<PageNumberCase> {
 protected:
  struct Outcome {
    RunResult run;
    std::vector<PageSize> pages;  // empty when no PDF was written
  };
  // Converts the case's file into `folder`, with the copy or (no application-data folder)
  // without it.
  Outcome convert(const PageNumberCase& c, const std::string& folder, bool with_copy) {
    mkdir(folder.c_str(), 0700);
    std::map<std::string, std::string> env;
    if (!with_copy) env = {{"XDG_DATA_HOME", ""}, {"HOME", ""}};
    Outcome o;
    o.run = run({"-sd", src, "-sf", c.file, "-dd", folder, "-mtif", c.selection, "-ps", "auto"},
                env);
    EXPECT_EQ(o.run.out.find("Analyzing Current Tiff File: ") != std::string::npos, with_copy)
        << o.run.out;
    const std::vector<std::string> written = list_dir(folder);
    if (!written.empty()) {
      EXPECT_EQ(written, std::vector<std::string>{c.file + ".pdf"});
      const std::string pdf = folder + "/" + c.file + ".pdf";
      EXPECT_EQ(qpdf_check(pdf).exit_code, 0);
      o.pages = rounded(read_pdf(pdf).pages);
    }
    return o;
  }
};

TEST_P(OjpegPageNumbers, WithAndWithoutTheCopyGiveTheSourcesPages) {
  TESSCONV_REQUIRE_CORPUS();
  const PageNumberCase& c = GetParam();
  write_file(in(c.file), read_file(corpus_dir() + "/ojpeg/" + c.file));
  if (c.broken_page >= 0) {
    ASSERT_TRUE(break_tiff_page(in(c.file), c.broken_page));
  }

  const Outcome copied = convert(c, out, true);
  const Outcome direct = convert(c, root.file("direct"), false);
  EXPECT_EQ(copied.pages, c.pages);
  EXPECT_EQ(direct.pages, c.pages);

  // The copier's own message comes first, and only where it copies.
  std::string copied_err = copied.run.err;
  if (c.planar_refusal) {
    const std::string refusal =
        in(c.file) + ": Cannot handle different planar configuration w/ bits/sample != 8\n";
    ASSERT_EQ(copied_err.substr(0, refusal.size()), refusal) << copied_err;
    copied_err.erase(0, refusal.size());
  }
  EXPECT_EQ(copied_err, direct.run.err);
  if (c.loss.empty()) {
    EXPECT_EQ(direct.run.err, "");
  } else {
    const std::string line = "tessconv: " + in(c.file) + ": " + c.loss + ": ";
    EXPECT_EQ(direct.run.err.substr(0, line.size()), line) << direct.run.err;
    EXPECT_GT(direct.run.err.size(), line.size() + 1) << "the loader's reason is given";
    EXPECT_EQ(direct.run.err.find('\n'), direct.run.err.size() - 1) << direct.run.err;
  }
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, OjpegPageNumbers,
    ::testing::Values(
        // Page 3 is cut off: the copy holds pages 1 and 2.
        PageNumberCase{"truncated_page_3", "ojpeg-truncated-3p.tif", -1, "3", {},
                       "0 of 1 pages converted; page 3", false},
        PageNumberCase{"truncated_all", "ojpeg-truncated-3p.tif", -1, "all",
                       {kStepChart, kRed2}, "2 of 3 pages converted; page 3", false},
        PageNumberCase{"truncated_3_down_to_1", "ojpeg-truncated-3p.tif", -1, "3-1",
                       {kRed2, kStepChart}, "2 of 3 pages converted; page 3", false},
        PageNumberCase{"truncated_beyond_the_end", "ojpeg-truncated-3p.tif", -1, "9", {},
                       "0 of 1 pages converted; page 3", false},
        // The copier refuses page 4; the page loader takes it.
        PageNumberCase{"layouts_page_4", "ojpeg-layouts-4p.tif", -1, "4", {kPurple4}, "", true},
        PageNumberCase{"layouts_all", "ojpeg-layouts-4p.tif", -1, "all",
                       {kStepChart, kGreen2, kOrange3, kPurple4}, "", true},
        PageNumberCase{"layouts_4_down_to_2", "ojpeg-layouts-4p.tif", -1, "4-2",
                       {kPurple4, kOrange3, kGreen2}, "", true},
        // The middle page is damaged: the copy holds page 1 alone.
        PageNumberCase{"damaged_middle_page_3", "ojpeg-first-3p.tif", 1, "3", {kBlue3}, "",
                       false},
        PageNumberCase{"damaged_middle_page_2", "ojpeg-first-3p.tif", 1, "2", {},
                       "0 of 1 pages converted; page 2", false},
        PageNumberCase{"damaged_middle_all", "ojpeg-first-3p.tif", 1, "all",
                       {kStepChart, kBlue3}, "2 of 3 pages converted; page 2", false},
        PageNumberCase{"damaged_middle_3_1", "ojpeg-first-3p.tif", 1, "3, 1",
                       {kBlue3, kStepChart}, "", false}),
    [](const auto& param_info) { return param_info.param.name; });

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
