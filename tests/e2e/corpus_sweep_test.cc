// Every file of the real-world corpus, every page, in both page-size modes: the run ends normally,
// leaves no partial or temporary file, and every PDF it writes passes qpdf's check and renders.
#include <cstdlib>
#include <iostream>

#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

bool have_pdftoppm() { return std::system("command -v pdftoppm >/dev/null 2>&1") == 0; }

// Renders every page at a low resolution; true when pdftoppm succeeds.
bool renders(const std::string& pdf, const std::string& prefix) {
  const std::string command = "pdftoppm -r 8 -png '" + pdf + "' '" + prefix + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class CorpusSweep : public ConverterTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusSweep, EveryFileConvertsOrIsSkippedCleanly) {
  TESSCONV_REQUIRE_CORPUS();
  const std::string real = corpus_dir() + "/real";
  const RunResult r = run({"-sd", real, "-dd", out, "-mtif", "all", "-ps", GetParam(), "-logf",
                           root.file("run.log")});
  ASSERT_EQ(r.exit_status, 0) << r.err;

  const std::string log = read_file(root.file("run.log"));
  const auto count = [&log](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  const std::size_t ok = count("\tBuild_Ok\n");
  const std::size_t skipped = count("\tSkipped (Unsurpported File Type)\n");
  EXPECT_EQ(log.find("\nError:\n"), std::string::npos) << log;

  const bool render = have_pdftoppm();
  const TempDir renders_dir;
  std::size_t pages = 0;
  const auto names = list_dir(out);
  for (const auto& name : names) {
    ASSERT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".pdf" && name[0] != '.')
        << "left behind: " << name;
    const CheckResult check = qpdf_check(dest(name));
    EXPECT_EQ(check.exit_code, 0) << name << ":\n" << check.output;
    const PdfFacts facts = read_pdf(dest(name));
    EXPECT_FALSE(facts.pages.empty()) << name;
    pages += facts.pages.size();
    if (render) {
      EXPECT_TRUE(renders(dest(name), renders_dir.file(name))) << name;
    }
  }
  EXPECT_EQ(names.size(), ok);
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
  std::cout << "[ figures  ] -ps " << GetParam() << ": " << ok << " files converted (" << pages
            << " pages), " << skipped << " skipped" << (render ? ", all rendered" : "") << "\n";
}

INSTANTIATE_TEST_SUITE_P(PageSizes, CorpusSweep, ::testing::Values("default", "auto"));

}  // namespace
}  // namespace tessconv::test
