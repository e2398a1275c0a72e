// Runs that overlap: another run over the same folder finishes a PDF under a destination name
// while this run is still writing its own. In skip mode (-om 0) the other file is kept and
// reported as one found at the start would have been; in overwrite mode it is replaced. Both
// build modes, through the whole builder, its summary included.
#include "convert/document_builder.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "support/memory_stream.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv {
namespace {

const std::string kSkipConsole = "\nDestination PDF file already exist,skip building it.\n";
const std::string kSkipLog = "\nDestination PDF file already exist, skip building it.\n";
const std::string kNothing = "\nNo file has been converted to PDF document!\n";
const std::string kDone = "\nBuilding complete successful!\n";
const std::string kTheirs = "another run's PDF";

// What the console shows for a one-page source, with `before` files converted before it.
std::string source_lines(int before) {
  const std::string page = "Total File(s) Converted: " + std::to_string(before) +
                           "\tCurrent Tiff Page(s) Converted: 100%        \r";
  return page + page + "Total File(s) Converted: " + std::to_string(before + 1) + "\r";
}

struct OverlapCase {
  std::string name;
  bool combined;  // -bm 1 -df all.pdf
  bool overwrite;
  std::set<std::string> appear;  // destinations another run finishes while this one writes
  // Expected, with <a> and <b> for the sources' records ("<src>\t<dest>\t") and <warn-a>,
  // <warn-b>, <warn-all> for the warning about that destination.
  std::string console;
  std::string log;
  std::string warnings;
  std::set<std::string> theirs;  // destinations that hold the other run's file afterwards
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlappingRun : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlappingRun, AFileThatAppearsMeanwhileIsTreatedAsOneThatExisted) {
  const OverlapCase& c = GetParam();
  test::TempDir src;
  test::TempDir out;
  for (const char* name : {"a.tif", "b.tif"}) {
    ASSERT_TRUE(test::write_tiff(src.file(name), {test::TiffPageSpec{}}));
  }
  platform::FakePlatform os;
  os.list_real_folders = true;
  os.before_move = [&](const std::string& to) {
    const std::string name = to.substr(to.rfind('/') + 1);
    if (c.appear.count(name) != 0) test::write_file(to, kTheirs);
  };
  Config config;
  config.source_folder = src.path() + "/";
  config.dest_folder = out.path() + "/";
  config.overwrite_existing = c.overwrite;
  if (c.combined) {
    config.build_mode = BuildMode::one_combined_document;
    config.dest_file_name = "all.pdf";
  }
  test::MemoryStream console;
  test::MemoryStream warnings;
  {
    Reporter reporter(console.file(), warnings.file());
    ASSERT_TRUE(reporter.open_log(out.file("run.log"), LogMode::overwrite));
    build_documents(config, reporter, os);
  }

  auto expand = [&](std::string text) {
    const std::string dest_a = c.combined ? out.file("all.pdf") : out.file("a.tif.pdf");
    const std::string dest_b = c.combined ? out.file("all.pdf") : out.file("b.tif.pdf");
    const std::pair<std::string, std::string> marks[] = {
        {"<a>", src.file("a.tif") + "\t" + dest_a + "\t"},
        {"<b>", src.file("b.tif") + "\t" + dest_b + "\t"},
        {"<warn-a>", "tessconv: " + out.file("a.tif.pdf") +
                         ": appeared while this run was writing it; that file is kept and this "
                         "run's PDF dropped\n"},
        {"<warn-b>", "tessconv: " + out.file("b.tif.pdf") +
                         ": appeared while this run was writing it; that file is kept and this "
                         "run's PDF dropped\n"},
        {"<warn-all>", "tessconv: " + out.file("all.pdf") +
                           ": appeared while this run was writing it; that file is kept and this "
                           "run's PDF dropped\n"},
    };
    for (const auto& [mark, value] : marks) {
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
        text.replace(at, mark.size(), value);
      }
    }
    return text;
  };
  EXPECT_EQ(console.text(), expand(c.console));
  EXPECT_EQ(test::read_file(out.file("run.log")), expand(c.log));
  EXPECT_EQ(warnings.text(), expand(c.warnings));

  // Nothing lost, nothing half-written, no temporary file left.
  std::vector<std::string> want_files{"run.log"};
  for (const char* name : {"a.tif.pdf", "all.pdf", "b.tif.pdf"}) {
    if (c.combined == (std::string(name) == "all.pdf")) want_files.emplace_back(name);
  }
  std::sort(want_files.begin(), want_files.end());
  EXPECT_EQ(test::list_dir(out.path()), want_files);
  for (const std::string& name : want_files) {
    if (name == "run.log") continue;
    SCOPED_TRACE(name);
    if (c.theirs.count(name) != 0) {
      EXPECT_EQ(test::read_file(out.file(name)), kTheirs);
    } else {
      EXPECT_EQ(test::check_pdf(out.file(name)).error, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothModes, OverlappingRun,
    ::testing::Values(
        // The source's records are written before the document is finished, so they stand; the
        // skip message follows them, and the source no longer counts.
        OverlapCase{"one_per_source_skip",
                    false,
                    false,
                    {"a.tif.pdf"},
                    source_lines(0) + kSkipConsole + source_lines(0) + kDone,
                    "<a>Build_Ok\n" + kSkipLog + "<b>Build_Ok\n\nTotal File(s) Converted: 1\n",
                    "<warn-a>",
                    {"a.tif.pdf"}},
        OverlapCase{"one_per_source_skip_every_file",
                    false,
                    false,
                    {"a.tif.pdf", "b.tif.pdf"},
                    source_lines(0) + kSkipConsole + source_lines(0) + kSkipConsole + kNothing,
                    "<a>Build_Ok\n" + kSkipLog + "<b>Build_Ok\n" + kSkipLog + kNothing,
                    "<warn-a><warn-b>",
                    {"a.tif.pdf", "b.tif.pdf"}},
        OverlapCase{"one_per_source_overwrite",
                    false,
                    true,
                    {"a.tif.pdf"},
                    source_lines(0) + source_lines(1) + kDone,
                    "<a>Build_Ok\n<b>Build_Ok\n\nTotal File(s) Converted: 2\n",
                    "",
                    {}},
        OverlapCase{"combined_skip",
                    true,
                    false,
                    {"all.pdf"},
                    source_lines(0) + source_lines(1) + kSkipConsole + kNothing,
                    "<a>Build_Ok\n<b>Build_Ok\n" + kSkipLog + kNothing,
                    "<warn-all>",
                    {"all.pdf"}},
        OverlapCase{"combined_overwrite",
                    true,
                    true,
                    {"all.pdf"},
                    source_lines(0) + source_lines(1) + kDone,
                    "<a>Build_Ok\n<b>Build_Ok\n\nTotal File(s) Converted: 2\n",
                    "",
                    {}}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv
