// Every file of the real-world corpus, every page, in both page-size modes and as PDF/A-2b: the
// run ends normally, leaves no partial or temporary file, and every PDF it writes passes qpdf's
// check and renders in poppler and in the browsers' readers, pdf.js and PDFium, without a
// complaint; every PDF/A one keeps the PDF/A-2b rules our checker knows, and renders in MuPDF and
// Ghostscript too.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "e2e/converter_fixture.h"
#include "support/browser_readers.h"
#include "support/pdf_a_rules.h"

namespace tessconv::test {
namespace {

bool have_tool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool have_pdftoppm() { return have_tool("pdftoppm"); }

// Every page drawn by MuPDF and by Ghostscript at a low resolution, without a complaint; the
// readers that complained, with what they said.
std::string mupdf_and_ghostscript_complaints(const std::string& pdf, const std::string& prefix) {
  std::string complaints;
  const std::pair<const char*, std::string> commands[] = {
      {"mutool", "mutool draw -q -r 8 -F png -o '" + prefix + "-%d.png' '" + pdf + "'"},
      {"gs", "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r8 -o '" + prefix + "-gs%d.png' '" +
                 pdf + "'"},
  };
  for (const auto& [tool, command] : commands) {
    if (!have_tool(tool)) continue;
    const std::string errors = prefix + "." + tool + ".err";
    const int status = std::system((command + " >'" + errors + "' 2>&1").c_str());
    // MuPDF builds without a colour management engine say so whenever a page has an ICC
    // profile (an output intent is one).
    std::string said;
    std::istringstream lines(read_file(errors));
    for (std::string line; std::getline(lines, line);) {
      const std::string known = "warning: ICC support is not available";
      const bool is_known = line.size() >= known.size() &&
                            line.compare(line.size() - known.size(), known.size(), known) == 0;
      if (!is_known && !line.empty()) said += line + "\n";
    }
    if (status != 0 || !said.empty()) complaints += std::string(tool) + ": " + said;
  }
  return complaints;
}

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
    const bool pdf_a = GetParam() == "pdfa";
    std::vector<std::string> args = {"-sd", folders[f], "-dd", dest_folder, "-mtif", "all",
                                     "-logf", log_path, "-ps", pdf_a ? "default" : GetParam()};
    if (pdf_a) args.insert(args.end(), {"-pdfa", "2b"});
    const RunResult r = run(args);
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
      if (pdf_a) {
        for (const std::string& broken : pdf_a_2b_violations(pdf)) {
          ADD_FAILURE() << pdf << " breaks a PDF/A-2b rule: " << broken;
        }
        const std::string complaints =
            mupdf_and_ghostscript_complaints(pdf, renders_dir.file("a" + std::to_string(pdfs)));
        EXPECT_EQ(complaints, "") << pdf;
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

INSTANTIATE_TEST_SUITE_P(PageSizes, CorpusSweep, ::testing::Values("default", "auto", "pdfa"));

}  // namespace
}  // namespace tessconv::test
