// The document job's outcomes and what each leaves on disk, on the console, in the run log and
// among the warnings: a finished document, a destination skipped or refused, pages left out, a
// document of no page discarded, one abandoned or failing to be written, and an old-style JPEG
// source taken through a temporary copy that is then gone.
#include "convert/document_job.h"

#include <sys/stat.h>

#include <cerrno>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "platform/fake_platform.h"
#include "support/e2e_support.h"
#include "support/memory_stream.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv {
namespace {

int page_count(const std::string& pdf_path) {
  QPDF pdf;
  pdf.processFile(pdf_path.c_str());
  return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

class DocumentJobTest : public ::testing::Test {
 protected:
  DocumentJobTest() {
    config_.dest_folder = dir_.path() + "/";
    os_.app_data = app_data_.path();
    EXPECT_TRUE(reporter_.open_log(dir_.file("run.log"), LogMode::overwrite));
  }

  DocumentJob job(const std::string& dest, int converted_before = 0) {
    return DocumentJob(config_, reporter_, os_, copier_, dest, converted_before);
  }
  std::string three_pages() {
    const std::string path = dir_.file("three.tif");
    EXPECT_TRUE(test::write_tiff(path, std::vector<test::TiffPageSpec>(3)));
    return path;
  }
  std::string log() {
    reporter_.close_log();
    return test::read_file(dir_.file("run.log"));
  }

  test::TempDir dir_;
  test::TempDir app_data_;
  platform::FakePlatform os_;
  Config config_;
  test::MemoryStream console_;
  test::MemoryStream warnings_;
  Reporter reporter_{console_.file(), warnings_.file()};
  PageCopier copier_;
};

TEST_F(DocumentJobTest, ASourceWithPagesIsFinishedAndCounted) {
  config_.pages = *PageSelection::parse("all");
  const std::string source = three_pages();
  const std::string dest = dir_.file("out.pdf");
  {
    DocumentJob document = job(dest, 4);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(source), SourceOutcome::converted);
    EXPECT_EQ(document.converted(), 5);
    EXPECT_EQ(document.add_source(dir_.file("missing.tif")), SourceOutcome::not_converted);
    EXPECT_EQ(document.converted(), 5);
    EXPECT_EQ(document.finish(), JobEnding::finished);
  }
  EXPECT_EQ(page_count(dest), 3);
  EXPECT_EQ(test::check_pdf(dest).error, "");
  const std::string page = "Total File(s) Converted: 4\tCurrent Tiff Page(s) Converted: ";
  EXPECT_EQ(console_.text(), page + "33%        \r" + page + "66%        \r" + page +
                                 "100%        \r" + page + "100%        \r" +
                                 "Total File(s) Converted: 5\r" +
                                 // A file that cannot be counted is tried as one page.
                                 "Total File(s) Converted: 5\tCurrent Tiff Page(s) Converted: "
                                 "100%        \r" +
                                 "Total File(s) Converted: 5\tCurrent Tiff Page(s) Converted: "
                                 "100%        \r" +
                                 "Total File(s) Converted: 5\r");
  EXPECT_EQ(log(), source + "\t" + dest + "\tBuild_Ok\n" + dir_.file("missing.tif") + "\t" + dest +
                       "\tSkipped (Unsurpported File Type)\n");
  EXPECT_EQ(warnings_.text(), "tessconv: " + dir_.file("missing.tif") +
                                  ": 0 of 1 pages converted; page 1: No such file or directory\n");
}

// Pages that were tried and did not go in are told on the warnings stream, whatever -bs says;
// the console and the run log tell only that the source went in.
TEST_F(DocumentJobTest, PagesLeftOutOfTheDocumentAreWarnedOf) {
  config_.pages = *PageSelection::parse("all");
  reporter_.set_status_shown(false);
  const std::string source = dir_.file("four.tif");
  ASSERT_TRUE(test::write_tiff(source, std::vector<test::TiffPageSpec>(4)));
  ASSERT_TRUE(test::break_tiff_page(source, 1));
  ASSERT_TRUE(test::break_tiff_page(source, 3));
  const std::string dest = dir_.file("out.pdf");
  {
    DocumentJob document = job(dest);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(source), SourceOutcome::converted);
    EXPECT_EQ(document.finish(), JobEnding::finished);
  }
  EXPECT_EQ(page_count(dest), 2);
  const std::string warning = warnings_.text();
  const std::string head = "tessconv: " + source + ": 2 of 4 pages converted; page 2: ";
  const std::string tail = "; 1 more not converted\n";
  ASSERT_GT(warning.size(), head.size() + tail.size()) << warning;  // the loader's reason
  EXPECT_EQ(warning.substr(0, head.size()), head);
  EXPECT_EQ(warning.substr(warning.size() - tail.size()), tail);
  EXPECT_EQ(warning.find('\n'), warning.size() - 1);  // one line
  EXPECT_EQ(console_.text(), "");
  EXPECT_EQ(log(), source + "\t" + dest + "\tBuild_Ok\n");

  // Only the pages tried count: the selection "3" tries page 3 alone, which goes in.
  config_.pages = *PageSelection::parse("3");
  config_.overwrite_existing = true;
  DocumentJob document = job(dest);
  ASSERT_EQ(document.open(), JobOpening::ready);
  EXPECT_EQ(document.add_source(source), SourceOutcome::converted);
  EXPECT_EQ(warnings_.text(), warning);
}

TEST_F(DocumentJobTest, AnExistingDestinationIsSkippedUnlessOverwritten) {
  const std::string dest = dir_.file("out.pdf");
  test::write_file(dest, "kept");
  reporter_.set_status_shown(false);
  EXPECT_EQ(job(dest).open(), JobOpening::skipped);
  EXPECT_EQ(test::read_file(dest), "kept");
  EXPECT_EQ(console_.text(), "");

  config_.overwrite_existing = true;
  const std::string source = three_pages();
  {
    DocumentJob document = job(dest);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(source), SourceOutcome::converted);
    EXPECT_EQ(document.finish(), JobEnding::finished);
  }
  EXPECT_EQ(page_count(dest), 1);  // the first page only, by default
  EXPECT_EQ(log(), "\nDestination PDF file already exist, skip building it.\n" + source + "\t" +
                       dest + "\tBuild_Ok\n");

  // The console's wording differs from the log's by a space.
  reporter_.set_status_shown(true);
  config_.overwrite_existing = false;
  EXPECT_EQ(job(dest).open(), JobOpening::skipped);
  EXPECT_EQ(console_.text(), "\nDestination PDF file already exist,skip building it.\n");
}

// The console and the log guess at the cause; the warning gives the system's reason.
TEST_F(DocumentJobTest, ADestinationThatCannotBeOpenedIsReported) {
  test::write_file(dir_.file("plain-file"), "not a folder");
  mkdir(dir_.file("folder.pdf").c_str(), 0700);
  config_.overwrite_existing = true;  // a folder under the name is otherwise an existing file
  const struct {
    std::string dest;
    std::string reason;
  } cases[] = {
      {dir_.file("no-folder/out.pdf"), "No such file or directory"},
      // Fails so even for root, who may write anywhere.
      {dir_.file("plain-file/out.pdf"), "Not a directory"},
      {dir_.file("folder.pdf"), "Is a directory"},
      {dir_.file(std::string(300, 'n') + ".pdf"), "File name too long"},
      {dir_.path() + "/" + std::string(5000, 'p'), "File name too long"},
  };
  const std::string first =
      "\n\nDestination PDF file open failed. (file name invalid? or file already opened?)\n";
  std::string expected;
  std::string warnings;
  for (const auto& c : cases) {
    EXPECT_EQ(job(c.dest).open(), JobOpening::failed) << c.reason;
    expected += first + "Destination PDF file name: " + c.dest + "\n\n";
    warnings += "tessconv: " + c.dest + ": cannot be created: " + c.reason + "\n";
  }
  EXPECT_EQ(console_.text(), expected);
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(warnings_.text(), warnings);
}

// A write that fails: the console's words as ever, and the system's reason as a warning, with
// the source the log already named "Build_Ok" for the document that is not written.
TEST_F(DocumentJobTest, AWriteFailureIsWarnedOfWithTheSystemsReason) {
  os_.fail_flush_with = ENOSPC;
  const std::string source = three_pages();
  const std::string dest = dir_.file("out.pdf");
  {
    DocumentJob document = job(dest);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(source), SourceOutcome::converted);
    EXPECT_EQ(document.finish(), JobEnding::failed);
  }
  EXPECT_FALSE(test::file_exists(dest));
  const std::string message =
      "\nError:\nCouldn't write " + dest + ".\nEnsure your free disk space is enough!\n";
  EXPECT_NE(console_.text().find(message), std::string::npos);
  EXPECT_EQ(log(), source + "\t" + dest + "\tBuild_Ok\n" + message);
  EXPECT_EQ(warnings_.text(), "tessconv: Couldn't write the output file " + dest +
                                  ": No space left on device; it held " + source + "\n");
}

// No page, no file: one that was not there is not left behind, one that was stays as it was.
TEST_F(DocumentJobTest, ADocumentOfNoPageIsDiscarded) {
  const std::string not_a_tiff = dir_.file("text.tif");
  test::write_file(not_a_tiff, "not a TIFF file");
  config_.overwrite_existing = true;
  for (const bool was_there : {false, true}) {
    SCOPED_TRACE(was_there);
    const std::string dest = dir_.file(was_there ? "there.pdf" : "new.pdf");
    if (was_there) test::write_file(dest, "earlier");
    DocumentJob document = job(dest);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(not_a_tiff), SourceOutcome::not_converted);
    EXPECT_EQ(document.finish(), JobEnding::discarded);
    EXPECT_EQ(test::file_exists(dest), was_there);
    if (was_there) {
      EXPECT_EQ(test::read_file(dest), "earlier");
    }
  }
  EXPECT_EQ(test::list_dir(dir_.path()),
            (std::vector<std::string>{"run.log", "text.tif", "there.pdf"}));
}

TEST_F(DocumentJobTest, AJobThatIsNotFinishedLeavesNoFile) {
  const std::string dest = dir_.file("out.pdf");
  {
    DocumentJob document = job(dest);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(three_pages()), SourceOutcome::converted);
  }
  EXPECT_FALSE(test::file_exists(dest));
  EXPECT_EQ(test::list_dir(dir_.path()), (std::vector<std::string>{"run.log", "three.tif"}));
}

TEST_F(DocumentJobTest, AnOldJpegSourceComesThroughACopyThatIsThenRemoved) {
  TESSCONV_REQUIRE_CORPUS();
  const std::string source = test::corpus_dir() + "/ojpeg/ojpeg-first-3p.tif";
  const std::string dest = dir_.file("out.pdf");
  config_.pages = *PageSelection::parse("3-1");
  {
    DocumentJob document = job(dest, 7);
    ASSERT_EQ(document.open(), JobOpening::ready);
    EXPECT_EQ(document.add_source(source), SourceOutcome::converted);
    EXPECT_EQ(document.finish(), JobEnding::finished);
  }
  EXPECT_EQ(page_count(dest), 3);
  EXPECT_TRUE(test::list_dir(app_data_.path()).empty());
  ASSERT_EQ(os_.deleted.size(), 1u);
  EXPECT_EQ(os_.deleted[0], app_data_.path() + "/ojpeg-first-3p.tif");

  const std::string copying = "Total File(s) Converted: 7\tAnalyzing Current Tiff File: ";
  const std::string pages = "Total File(s) Converted: 7\tCurrent Tiff Page(s) Converted: ";
  EXPECT_EQ(console_.text(), copying + "33%        \r" + copying + "66%        \r" + copying +
                                 "100%        \r" + copying + "100%        \r" + pages +
                                 "0%        \r" + pages + "33%        \r" + pages +
                                 "66%        \r" + pages + "100%        \r" + pages +
                                 "100%        \r" + "Total File(s) Converted: 8\r");
}

}  // namespace
}  // namespace tessconv
