// The document job's outcomes and what each leaves on disk, on the console and in the run log:
// a finished document, a destination skipped or refused, a document of no page discarded, one
// abandoned, and an old-style JPEG source taken through a temporary copy that is then gone.
#include "convert/document_job.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "platform/fake_platform.h"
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

TEST_F(DocumentJobTest, ADestinationThatCannotBeOpenedIsReported) {
  const std::string dest = dir_.file("no-folder/out.pdf");
  EXPECT_EQ(job(dest).open(), JobOpening::failed);
  const std::string first =
      "\n\nDestination PDF file open failed. (file name invalid? or file already opened?)\n";
  const std::string second = "Destination PDF file name: " + dest + "\n\n";
  EXPECT_EQ(console_.text(), first + second);
  EXPECT_EQ(log(), first + second);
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
