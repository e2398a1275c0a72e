// The document's life: what lands on disk and when, the catalog, page tree and information,
// and every way a call can fail.
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>

#include "pdf/document.h"
#include "platform/fake_platform.h"
#include "support/pdf_a_rules.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using test::TempDir;

std::unique_ptr<Document> open_document(const std::string& dest, const DocumentSettings& settings = {}) {
  return Document::create(platform::current(), dest, settings);
}

ImageRef add(Document& document, PdfImage image) {
  std::string problem;
  const std::optional<ImageRef> ref = document.add_image(std::move(image), &problem);
  EXPECT_TRUE(ref.has_value()) << problem;
  return ref.value_or(ImageRef{});
}

// One page with one image drawn at its natural size.
void add_image_page(Document& document, PdfImage image) {
  const ImageRef ref = add(document, std::move(image));
  document.begin_page(595, 842);
  document.place(ref, ImagePlacement::at_natural_size());
  document.end_page();
}

void expect_clean(const std::string& path, const std::string& password = "") {
  const test::PdfCheckResult check = test::check_pdf(path, password);
  EXPECT_TRUE(check.opened) << check.error;
  EXPECT_EQ(check.error, "");
  EXPECT_TRUE(check.warnings.empty()) << check.warnings.front();
}

std::string file_header(const std::string& path) { return test::read_file(path).substr(0, 9); }

TEST(PdfDocument, WritesTheRequestedVersionWithCatalogPagesAndOpenAction) {
  for (const char* version : {"1.3", "1.4"}) {
    TempDir dir;
    const std::string dest = dir.file("out.pdf");
    DocumentSettings settings;
    settings.version = std::string(version) == "1.3" ? PdfVersion::pdf_1_3 : PdfVersion::pdf_1_4;
    settings.open_fit_height = true;
    auto document = open_document(dest, settings);
    ASSERT_TRUE(document);
    add_image_page(*document, test::test_gray_image(20, 10, 40, 20));
    add_image_page(*document, test::test_gray_image(10, 30, 10, 30));
    document->finish();

    EXPECT_EQ(file_header(dest), std::string("%PDF-") + version + "\n");
    expect_clean(dest);
    QPDF pdf;
    pdf.processFile(dest.c_str());
    EXPECT_EQ(pdf.getPDFVersion(), version);
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(test::media_box(pages[0]),
              (std::vector<double>{0, 0, 40, 20}));
    EXPECT_EQ(test::media_box(pages[1]),
              (std::vector<double>{0, 0, 10, 30}));
    // A page's few placing operators are stored as they are: compressed they would only grow.
    QPDFObjectHandle contents = pages[0].getObjectHandle().getKey("/Contents");
    ASSERT_TRUE(contents.isStream());
    EXPECT_FALSE(contents.getDict().hasKey("/Filter"));
    const auto text = contents.getRawStreamData();
    const std::string operators(reinterpret_cast<const char*>(text->getBuffer()), text->getSize());
    EXPECT_NE(operators.find(" cm"), std::string::npos) << operators;
    EXPECT_NE(operators.find(" Do"), std::string::npos) << operators;
    // Opens at the first page with the page's height fitted to the window.
    QPDFObjectHandle action = pdf.getRoot().getKey("/OpenAction");
    ASSERT_TRUE(action.isArray());
    ASSERT_EQ(action.getArrayNItems(), 3);
    EXPECT_EQ(action.getArrayItem(0).getObjGen(), pages[0].getObjectHandle().getObjGen());
    EXPECT_EQ(action.getArrayItem(1).getName(), "/FitV");
    // Not encrypted unless asked, but always identified.
    EXPECT_FALSE(pdf.isEncrypted());
    EXPECT_TRUE(pdf.getTrailer().getKey("/ID").isArray());
  }
}

TEST(PdfDocument, NaturalSizeEndsThePageAtTheImagesUpperRightCorner) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  auto document = open_document(dest);
  ASSERT_TRUE(document);
  const ImageRef image = add(*document, test::test_gray_image(30, 20, 60, 40));
  document->begin_page(595, 842);
  ImagePlacement placement = ImagePlacement::at_natural_size();
  placement.x = 10;
  placement.y = 20;
  document->place(image, placement);
  document->end_page();
  document->finish();
  QPDF pdf;
  pdf.processFile(dest.c_str());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(test::media_box(pages[0]), (std::vector<double>{0, 0, 70, 60}));
}

TEST(PdfDocument, WithoutOpenActionTheCatalogHasNone) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  auto document = open_document(dest);
  ASSERT_TRUE(document);
  document->begin_page(595, 842);
  document->end_page();
  document->finish();
  expect_clean(dest);
  QPDF pdf;
  pdf.processFile(dest.c_str());
  EXPECT_FALSE(pdf.getRoot().hasKey("/OpenAction"));
}

TEST(PdfDocument, InformationEntriesReadBackAsWritten) {
  struct Case {
    const char* key;
    std::string value;   // as given in DocumentInfo
    std::string utf8;    // as a reader shows it
    bool unicode;        // written as UTF-16BE with a byte-order mark
  };
  const std::vector<Case> cases = {
      {"Creator", "Tessivor (Client) v1.5", "Tessivor (Client) v1.5", false},
      {"Title", "Sc\xC3\xA4n \xE2\x80\x93 \xE6\x96\x87\xE6\x9B\xB8 (2)\\", "Sc\xC3\xA4n \xE2\x80\x93 \xE6\x96\x87\xE6\x9B\xB8 (2)\\", true},
      // Not UTF-8: read as Windows-1252 (0xE9 e-acute, 0x80 euro sign).
      {"Author", "Ren\xE9 \x80", "Ren\xC3\xA9 \xE2\x82\xAC", true},
      {"Subject", "the subject", "the subject", false},
      {"Keywords", "a,b;c", "a,b;c", false},
  };
  for (const bool encrypted : {false, true}) {
    TempDir dir;
    const std::string dest = dir.file("info.pdf");
    DocumentSettings settings;
    if (encrypted) settings.owner_password = "owner";
    settings.info = {cases[0].value, cases[2].value, cases[3].value, cases[1].value, cases[4].value};
    auto document = open_document(dest, settings);
    ASSERT_TRUE(document);
    document->begin_page(595, 842);
    document->end_page();
    document->finish();
    expect_clean(dest);

    QPDF pdf;
    pdf.processFile(dest.c_str());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (encrypted ? " encrypted" : ""));
      QPDFObjectHandle entry = info.getKey(std::string("/") + c.key);
      ASSERT_TRUE(entry.isString());
      EXPECT_EQ(entry.getUTF8Value(), c.utf8);
      const std::string raw = entry.getStringValue();
      EXPECT_EQ(raw.rfind("\xFE\xFF", 0) == 0, c.unicode);
    }
  }
}

// Readers take a date without an offset as UTC, so the local time carries its own.
TEST(PdfDocument, TheCreationDateCarriesTheLocalOffsetFromUtc) {
  struct Case {
    int offset_minutes;
    const char* date;
  };
  const Case cases[] = {
      {0, "D:20260102030405Z"},
      {540, "D:20260102030405+09'00'"},
      {-330, "D:20260102030405-05'30'"},
      {-600, "D:20260102030405-10'00'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    platform::FakePlatform fake;
    fake.time.utc_offset_minutes = c.offset_minutes;
    TempDir dir;
    auto document = Document::create(fake, dir.file("out.pdf"), DocumentSettings{});
    ASSERT_TRUE(document);
    document->begin_page(595, 842);
    document->end_page();
    document->finish();
    QPDF pdf;
    pdf.processFile(dir.file("out.pdf").c_str());
    EXPECT_EQ(pdf.getTrailer().getKey("/Info").getKey("/CreationDate").getStringValue(), c.date);
  }
}

// A fixed time (SOURCE_DATE_EPOCH) dates the document in UTC whatever the local offset, and an
// unencrypted document is then identified by its content: the same pages give the same bytes,
// other pages another identifier. An encrypted one keeps a random identifier, which salts its
// key.
TEST(PdfDocument, AFixedTimeGivesTheSameBytesForTheSamePages) {
  struct DateCase {
    std::int64_t seconds;
    const char* date;
  };
  const DateCase dates[] = {
      {0, "D:19700101000000Z"},
      {951782400, "D:20000229000000Z"},  // a leap day of a century year
      {1700000000, "D:20231114221320Z"},
      {253402300799, "D:99991231235959Z"},
  };
  auto write = [](const std::string& dest, std::int64_t seconds, std::uint32_t width,
                  bool encrypted) {
    platform::FakePlatform fake;
    fake.time.utc_offset_minutes = 540;
    DocumentSettings settings;
    settings.fixed_time = seconds;
    if (encrypted) settings.owner_password = "owner";
    auto document = Document::create(fake, dest, settings);
    EXPECT_TRUE(document);
    if (!document) return;
    add_image_page(*document, test::test_gray_image(width, 8, width, 8));
    document->finish();
  };
  auto info_date = [](const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str(), "owner");
    return pdf.getTrailer().getKey("/Info").getKey("/CreationDate").getUTF8Value();
  };
  auto file_id = [](const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str(), "owner");
    return pdf.getTrailer().getKey("/ID").getArrayItem(0).getStringValue();
  };
  for (const DateCase& c : dates) {
    SCOPED_TRACE(c.date);
    TempDir dir;
    write(dir.file("a.pdf"), c.seconds, 8, false);
    write(dir.file("b.pdf"), c.seconds, 8, false);
    write(dir.file("c.pdf"), c.seconds, 9, false);
    write(dir.file("d.pdf"), c.seconds, 8, true);
    write(dir.file("e.pdf"), c.seconds, 8, true);
    EXPECT_EQ(info_date(dir.file("a.pdf")), c.date);
    EXPECT_EQ(info_date(dir.file("d.pdf")), c.date);
    expect_clean(dir.file("a.pdf"));
    EXPECT_EQ(test::read_file(dir.file("a.pdf")), test::read_file(dir.file("b.pdf")));
    EXPECT_NE(file_id(dir.file("a.pdf")), file_id(dir.file("c.pdf")));
    EXPECT_NE(file_id(dir.file("d.pdf")), file_id(dir.file("e.pdf")));
  }
}

// Each outline entry opens the page it was made for, in the order made, with its title as a
// text string (Unicode where it is not ASCII), also when the document is encrypted; the catalog
// has readers show the outline.
TEST(PdfDocument, OutlineEntriesOpenTheirPages) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    TempDir dir;
    DocumentSettings settings;
    if (encrypted) settings.owner_password = "owner";
    auto document = open_document(dir.file("out.pdf"), settings);
    ASSERT_TRUE(document);
    add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
    document->add_outline_entry("a.tif", 0);
    add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
    add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
    document->add_outline_entry("\xC3\xA9t\xC3\xA9 (1).tif", 1);
    document->finish();
    expect_clean(dir.file("out.pdf"), "owner");

    QPDF pdf;
    pdf.processFile(dir.file("out.pdf").c_str(), "owner");
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    QPDFObjectHandle root = pdf.getRoot();
    EXPECT_EQ(root.getKey("/PageMode").getName(), "/UseOutlines");
    QPDFObjectHandle outlines = root.getKey("/Outlines");
    ASSERT_TRUE(outlines.isDictionary());
    EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 2);
    QPDFObjectHandle first = outlines.getKey("/First");
    QPDFObjectHandle second = first.getKey("/Next");
    EXPECT_EQ(outlines.getKey("/Last").getObjGen(), second.getObjGen());
    EXPECT_EQ(second.getKey("/Prev").getObjGen(), first.getObjGen());
    EXPECT_FALSE(second.hasKey("/Next"));
    EXPECT_EQ(first.getKey("/Title").getUTF8Value(), "a.tif");
    EXPECT_EQ(second.getKey("/Title").getUTF8Value(), "\xC3\xA9t\xC3\xA9 (1).tif");
    EXPECT_EQ(first.getKey("/Dest").getArrayItem(0).getObjGen(),
              pages[0].getObjectHandle().getObjGen());
    EXPECT_EQ(second.getKey("/Dest").getArrayItem(0).getObjGen(),
              pages[1].getObjectHandle().getObjGen());
    EXPECT_EQ(second.getKey("/Parent").getObjGen(), outlines.getObjGen());
  }
  // An entry for a page not begun is a caller's mistake, as any bad parameter.
  TempDir dir;
  auto document = open_document(dir.file("out.pdf"));
  ASSERT_TRUE(document);
  add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
  EXPECT_THROW(document->add_outline_entry("none.tif", 1), PdfError);
}

// A PDF/A-2b document keeps the rules (its information, Unicode and XML's special characters
// included, said again in XMP, at a fixed time and at the clock's with an offset); the same
// document without the setting breaks them, so the checker is no yes-man. Images PDF/A forbids
// are refused with their reason, and so is encryption.
TEST(PdfDocument, PdfABDocumentsKeepTheRules) {
  for (const bool fixed : {false, true}) {
    for (const bool pdf_a : {true, false}) {
      SCOPED_TRACE(std::string(pdf_a ? "PDF/A" : "plain") + (fixed ? ", fixed time" : ""));
      platform::FakePlatform fake;
      fake.time.utc_offset_minutes = -330;
      TempDir dir;
      DocumentSettings settings;
      settings.pdf_a = pdf_a;
      if (fixed) settings.fixed_time = 1700000000;
      settings.info.title = "Contract <2024> & \"annex\"";
      settings.info.author = "J\xC3\xBCrgen M\xC3\xBCller";
      settings.info.subject = "caf\xE9";  // Windows-1252
      settings.info.keywords = "a, b";
      settings.info.creator = "Tessivor (Client) v1.5";
      auto document = Document::create(fake, dir.file("out.pdf"), settings);
      ASSERT_TRUE(document);
      add_image_page(*document, test::test_gray_image(8, 8, 8, 8));
      document->finish();
      const std::vector<std::string> broken = test::pdf_a_2b_violations(dir.file("out.pdf"));
      if (pdf_a) {
        EXPECT_EQ(broken, std::vector<std::string>{});
      } else {
        EXPECT_FALSE(broken.empty());
      }
    }
  }

  TempDir dir;
  DocumentSettings settings;
  settings.pdf_a = true;
  auto document = open_document(dir.file("out.pdf"), settings);
  ASSERT_TRUE(document);
  PdfImage lzw = test::test_gray_image(8, 8, 8, 8);
  lzw.data.filter = "LZWDecode";
  std::string problem;
  EXPECT_FALSE(document->add_image(std::move(lzw), &problem));
  EXPECT_EQ(problem, "PDF/A forbids LZW-compressed images");
  PdfImage cmyk = test::test_gray_image(8, 8, 8, 8);  // the bytes of 2 x 8 CMYK pixels
  cmyk.width = 2;
  cmyk.color.family = ColorFamily::device_cmyk;
  EXPECT_FALSE(document->add_image(std::move(cmyk), &problem));
  EXPECT_EQ(problem, "PDF/A needs an ICC profile for CMYK samples, and the image has none");

  settings.owner_password = "owner";
  EXPECT_THROW(open_document(dir.file("encrypted.pdf"), settings), PdfError);
}

// A finished document is on the disk before it takes its name: after a power cut the name must
// not stand for an empty file where the user's old file was.
TEST(PdfDocument, TheFinishedFileReachesTheDiskBeforeItIsRenamed) {
  platform::FakePlatform fake;
  TempDir dir;
  auto document = Document::create(fake, dir.file("out.pdf"), DocumentSettings{});
  ASSERT_TRUE(document);
  add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
  EXPECT_TRUE(fake.finishing_calls.empty());
  document->finish();
  EXPECT_EQ(fake.finishing_calls,
            (std::vector<std::string>{"flush_to_disk", "replace_file " + dir.file("out.pdf")}));
}

// A file that appears under the destination name while the document is written (another run
// over the same folder made it) is replaced only when the settings say so; kept, it is left as
// it was and the document's own file is gone.
TEST(PdfDocument, AFileThatAppearsMeanwhileIsReplacedOnlyWhenAllowed) {
  struct Case {
    bool keep_existing_file;
    bool appears;
    bool want_named;
  };
  const Case cases[] = {
      {true, false, true}, {true, true, false}, {false, true, true}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keep " << c.keep_existing_file << " appears " << c.appears);
    platform::FakePlatform fake;
    TempDir dir;
    const std::string dest = dir.file("out.pdf");
    if (c.appears) fake.before_move = [](const std::string& to) { test::write_file(to, "theirs"); };
    DocumentSettings settings;
    settings.keep_existing_file = c.keep_existing_file;
    auto document = Document::create(fake, dest, settings);
    ASSERT_TRUE(document);
    add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
    EXPECT_EQ(document->finish(), c.want_named);
    EXPECT_EQ(fake.finishing_calls.back(),
              (c.keep_existing_file ? "move_file_if_absent " : "replace_file ") + dest);
    EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"out.pdf"});
    if (c.want_named) {
      EXPECT_EQ(test::check_pdf(dest).error, "");
    } else {
      EXPECT_EQ(test::read_file(dest), "theirs");
    }
  }
}

TEST(PdfDocument, ObjectsReachTheTemporaryFileAsSoonAsTheyAreComplete) {
  TempDir dir;
  const std::string dest = dir.file("big.pdf");
  auto document = open_document(dest);
  ASSERT_TRUE(document);
  // Nothing under the destination name while the document is written: a hidden file beside it.
  EXPECT_FALSE(test::file_exists(dest));
  const std::vector<std::string> names = test::list_dir(dir.path());
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(names[0][0], '.');
  const std::string temp = dir.file(names[0]);

  // Incompressible samples: the image stream alone is larger than any write buffer.
  PdfImage image = test::test_gray_image(1024, 1024, 100, 100);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : image.data.bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  const ImageRef ref = add(*document, std::move(image));
  EXPECT_GT(std::filesystem::file_size(temp), 900u * 1024u);

  document->begin_page(595, 842);
  document->place(ref, ImagePlacement::in_box(0, 0, 595, 842));
  document->end_page();
  document->finish();
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"big.pdf"});
  expect_clean(dest);
}

TEST(PdfDocument, ReplacesAnExistingDestination) {
  TempDir dir;
  const std::string dest = dir.file("out.pdf");
  test::write_file(dest, "old contents");
  auto document = open_document(dest);
  ASSERT_TRUE(document);
  EXPECT_EQ(test::read_file(dest), "old contents");  // untouched until the new one is complete
  document->begin_page(595, 842);
  document->end_page();
  document->finish();
  expect_clean(dest);
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"out.pdf"});
}

TEST(PdfDocument, AnAbandonedOrDeletedUnfinishedDocumentLeavesNothing) {
  for (const bool abandon : {true, false}) {
    SCOPED_TRACE(abandon ? "abandoned" : "deleted");
    TempDir dir;
    test::write_file(dir.file("kept.pdf"), "a file of the user's");
    auto document = open_document(dir.file("kept.pdf"));
    ASSERT_TRUE(document);
    add_image_page(*document, test::test_gray_image(8, 8, 8, 8));
    document->begin_page(595, 842);
    if (abandon) document->abandon();
    document.reset();
    EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"kept.pdf"});
    EXPECT_EQ(test::read_file(dir.file("kept.pdf")), "a file of the user's");
  }
}

TEST(PdfDocument, CreateGivesNoDocumentWhenTheDestinationCannotBeCreated) {
  TempDir dir;
  test::write_file(dir.file("plain.txt"), "x");
  std::filesystem::create_directory(dir.file("folder.pdf"));
  std::filesystem::create_directory(dir.file("readonly"));
  chmod(dir.file("readonly").c_str(), 0555);
  struct Case {
    std::string dest;
    bool needs_permissions;  // meaningless for a user whom permissions do not bind
  };
  const std::vector<Case> cases = {
      {dir.file("missing/out.pdf"), false},
      {dir.file("plain.txt/out.pdf"), false},
      {dir.file("folder.pdf"), false},
      {"", false},
      {dir.file("readonly/out.pdf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    if (c.needs_permissions && geteuid() == 0) continue;
    EXPECT_EQ(open_document(c.dest), nullptr);  // a result, not an error
  }
  EXPECT_EQ(test::list_dir(dir.path()),
            (std::vector<std::string>{"folder.pdf", "plain.txt", "readonly"}));
  EXPECT_TRUE(test::list_dir(dir.file("folder.pdf")).empty());
  EXPECT_TRUE(test::list_dir(dir.file("readonly")).empty());
}

// Every failure raises PdfError with its number; afterwards every call raises it again, and
// deleting the document leaves nothing on disk.
TEST(PdfDocument, FailuresRaiseTheirNumberAndStick) {
  struct Case {
    const char* name;
    std::function<void(Document&)> steps;  // run after the file is opened; the last step fails
    int number;
    bool first_a_page = true;  // one finished page before the steps
  };
  const auto gray = [] { return test::test_gray_image(2, 2, 2, 2); };
  const std::vector<Case> cases = {
      {"end page without page", [](Document& d) { d.end_page(); }, kPdfErrSequence},
      {"finish with an open page",
       [](Document& d) { d.begin_page(100, 100); d.finish(); }, kPdfErrSequence},
      {"finish without pages", [](Document& d) { d.finish(); }, kPdfErrSequence, false},
      {"page inside a page",
       [](Document& d) { d.begin_page(100, 100); d.begin_page(100, 100); }, kPdfErrSequence},
      {"place outside a page",
       [&](Document& d) { d.place(add(d, gray()), ImagePlacement::at_natural_size()); },
       kPdfErrSequence},
      {"empty page", [](Document& d) { d.begin_page(0, 842); }, kPdfErrParameter},
      {"page of no finite size", [](Document& d) { d.begin_page(std::numeric_limits<double>::infinity(), 842); },
       kPdfErrParameter},
      {"unknown image",
       [](Document& d) {
         d.begin_page(100, 100);
         d.place(ImageRef{7000, 2, 2, 1}, ImagePlacement::at_natural_size());
       },
       kPdfErrParameter},
      {"empty box",
       [&](Document& d) {
         const ImageRef image = add(d, gray());
         d.begin_page(100, 100);
         d.place(image, ImagePlacement::in_box(0, 0, 0, 10));
       },
       kPdfErrParameter},
      {"work after finishing",
       [](Document& d) { d.finish(); d.begin_page(100, 100); }, kPdfErrSequence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto document = open_document(dir.file("out.pdf"));
    ASSERT_TRUE(document);
    if (c.first_a_page) add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
    const bool finishes = std::string(c.name) == "work after finishing";
    try {
      c.steps(*document);
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), c.number) << e.what();
    }
    // The error sticks: even a call that was fine before raises it again.
    try {
      document->begin_page(100, 100);
      ADD_FAILURE() << "nothing raised after the error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), c.number);
    }
    const std::vector<std::string> left =
        finishes ? std::vector<std::string>{"out.pdf"} : std::vector<std::string>{};
    EXPECT_EQ(test::list_dir(dir.path()), left);
    document.reset();
    EXPECT_EQ(test::list_dir(dir.path()), left);
  }
}

TEST(PdfDocument, RefusesAnOpenPasswordOrPermissionsWithoutAnOwnerPassword) {
  for (const bool with_permissions : {false, true}) {
    TempDir dir;
    DocumentSettings settings;
    if (with_permissions) {
      settings.withheld.add(Permission::print);
    } else {
      settings.user_password = "open";
    }
    try {
      open_document(dir.file("out.pdf"), settings);
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), kPdfErrSecurity);
    }
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
  }
}

// A platform whose temporary files are real (so they can be found and must be removed) but
// whose writes go to /dev/full, failing as on a full disk.
class FullDiskPlatform : public platform::FakePlatform {
 public:
  std::FILE* create_temp_file(const std::string& dest, std::string* temp_path) override {
    std::FILE* real = FakePlatform::create_temp_file(dest, temp_path);
    if (real == nullptr) return nullptr;
    std::fclose(real);
    return std::fopen("/dev/full", "wb");
  }
};

TEST(PdfDocument, AFullDiskRaises1014AndLeavesNoFile) {
  if (!test::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* name;
    std::uint32_t image_side;  // large: the image's own write fails; small: the final flush does
  };
  for (const Case c : {Case{"while writing an image", 1500}, Case{"while closing", 4}}) {
    SCOPED_TRACE(c.name);
    FullDiskPlatform full;
    TempDir dir;
    auto document = Document::create(full, dir.file("out.pdf"), DocumentSettings{});
    ASSERT_TRUE(document);
    try {
      PdfImage image = test::test_gray_image(c.image_side, c.image_side, 100, 100);
      // Incompressible, so that a large image really is large in the file.
      std::uint32_t x = 1;
      for (std::uint8_t& b : image.data.bytes) b = static_cast<std::uint8_t>((x = x * 69069u + 1u) >> 24);
      const ImageRef ref = add(*document, std::move(image));
      document->begin_page(595, 842);
      document->place(ref, ImagePlacement::in_box(0, 0, 595, 842));
      document->end_page();
      document->finish();
      ADD_FAILURE() << "nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), kPdfErrWrite) << e.what();
    }
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
    document.reset();
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
  }
}

TEST(PdfDocument, ImagesTheWriterCannotWriteAreRefusedWithTheReason) {
  TempDir dir;
  auto document = open_document(dir.file("out.pdf"));
  ASSERT_TRUE(document);
  PdfImage image = test::test_gray_image(4, 4, 4, 4);
  image.bits_per_component = 3;
  std::string problem;
  EXPECT_FALSE(document->add_image(std::move(image), &problem).has_value());
  EXPECT_NE(problem, "");
  add_image_page(*document, test::test_gray_image(4, 4, 4, 4));
  document->finish();
  expect_clean(dir.file("out.pdf"));
}

}  // namespace
}  // namespace tessconv::pdfw
