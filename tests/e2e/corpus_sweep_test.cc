// Every file of the real-world corpus, every page, in both page-size modes: the run ends normally,
// leaves no partial or temporary file, and every PDF it writes passes qpdf's check and renders
// in poppler and in the browsers' readers, pdf.js and PDFium, without a complaint.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "e2e/converter_fixture.h"
#include "support/browser_readers.h"

namespace tessconv::test {
namespace {

bool have_pdftoppm() { return std::system("command -v pdftoppm >/dev/null 2>&1") == 0; }

// Renders every page at a low resolution; true when pdftoppm succeeds without a complaint.
bool renders(const std::string& pdf, const std::string& prefix) {
  const std::string errors = prefix + ".err";
  const std::string command =
      "pdftoppm -r 8 -png '" + pdf + "' '" + prefix + "' >/dev/null 2>'" + errors + "'";
  return std::system(command.c_str()) == 0 && read_file(errors).empty();
}

class CorpusSweep : public ConverterTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusSweep, EveryFileConvertsOrIsSkippedCleanly) {
  TESSCONV_REQUIRE_CORPUS();
  // The corpus folder and every folder below it, each converted by a run of its own.
  std::vector<std::string> folders = {corpus_dir() + "/real"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folders[0])) {
    if (entry.is_directory()) folders.push_back(entry.path().string());
  }
  const bool render = have_pdftoppm();
  std::vector<std::string> browsers;
  for (const char* reader : kBrowserReaders) {
    if (browser_reader_available(reader)) browsers.emplace_back(reader);
  }
  const TempDir renders_dir;
  std::size_t ok = 0;
  std::size_t skipped = 0;
  std::size_t pdfs = 0;
  std::size_t pages = 0;
  std::size_t render_failures = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const std::string dest_folder = out + "/" + std::to_string(f);
    mkdir(dest_folder.c_str(), 0700);
    const std::string log_path = root.file("run" + std::to_string(f) + ".log");
    const RunResult r = run({"-sd", folders[f], "-dd", dest_folder, "-mtif", "all", "-ps",
                             GetParam(), "-logf", log_path});
    ASSERT_EQ(r.exit_status, 0) << folders[f] << "\n" << r.err;

    const std::string log = read_file(log_path);
    const auto count = [&log](const std::string& what) {
      std::size_t n = 0;
      for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
      return n;
    };
    const std::size_t folder_ok = count("\tBuild_Ok\n");
    ok += folder_ok;
    skipped += count("\tSkipped (Unsurpported File Type)\n");
    EXPECT_EQ(log.find("\nError:\n"), std::string::npos) << log;

    const auto names = list_dir(dest_folder);
    EXPECT_EQ(names.size(), folder_ok) << folders[f];
    std::vector<std::string> folder_pdfs;
    std::vector<std::size_t> folder_pages;
    for (const auto& name : names) {
      const std::string pdf = dest_folder + "/" + name;
      ASSERT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".pdf" && name[0] != '.')
          << "left behind: " << pdf;
      const CheckResult check = qpdf_check(pdf);
      EXPECT_EQ(check.exit_code, 0) << pdf << ":\n" << check.output;
      const PdfFacts facts = read_pdf(pdf);
      EXPECT_FALSE(facts.pages.empty()) << pdf;
      pages += facts.pages.size();
      ++pdfs;
      folder_pdfs.push_back(pdf);
      folder_pages.push_back(facts.pages.size());
      if (render && !renders(pdf, renders_dir.file(std::to_string(pdfs)))) {
        ++render_failures;
        ADD_FAILURE() << "pdftoppm failed or complained: " << pdf;
      }
    }
    // Each browser's reader draws the folder's PDFs in one process, at 8 pixels an inch too.
    for (const std::string& reader : browsers) {
      if (folder_pdfs.empty()) break;
      const TempDir drawn;
      const auto drawings = draw_with_browser_reader(reader, folder_pdfs, drawn.path(), {"--scale=0.111"});
      for (std::size_t i = 0; i < folder_pdfs.size(); ++i) {
        const BrowserDrawing& d = drawings[i];
        EXPECT_TRUE(d.ok && d.pages.size() == folder_pages[i] && d.messages.empty())
            << reader << " failed or complained: " << folder_pdfs[i] << "\n"
            << d.messages;
      }
    }
  }
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
  std::cout << "[ figures  ] -ps " << GetParam() << ": " << ok + skipped << " files, " << ok
            << " converted (" << pages << " pages), " << skipped << " skipped"
            << (render ? ", " + std::to_string(pdfs - render_failures) + " PDFs rendered cleanly"
                       : std::string(", not rendered (no pdftoppm)"))
            << (browsers.size() == 2 ? ", drawn in pdf.js and PDFium"
                                     : ", not drawn in the browsers' readers (tests/render not installed)")
            << "\n";
}

INSTANTIATE_TEST_SUITE_P(PageSizes, CorpusSweep, ::testing::Values("default", "auto"));

}  // namespace
}  // namespace tessconv::test
