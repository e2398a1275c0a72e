// Faults from outside the converter: a device that fills up, destinations that cannot be
// written, sources that are damaged or change under the run, and entries of the source folder
// that are not files. Each run ends normally, reports what the user must know, keeps every
// complete page it could, and leaves nothing half-written or temporary behind.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include <jpeglib.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "e2e/converter_fixture.h"
#include "support/background_run.h"
#include "support/fault_fixtures.h"

namespace tessconv::test {
namespace {

// Long enough for any run of these tests, also under the sanitizers; a run still going then is
// hung.
constexpr double kRunLimitSeconds = 120;

const std::string kNothing = "\nNo file has been converted to PDF document!\n";

std::string couldnt_write(const std::string& path) {
  return "\nError:\nCouldn't write " + path + ".\nEnsure your free disk space is enough!\n";
}

std::string open_failed(const std::string& path) {
  return "\n\nDestination PDF file open failed. (file name invalid? or file already opened?)\n"
         "Destination PDF file name: " + path + "\n\n";
}

// ---- A device that fills up ------------------------------------------------------------------

struct DeviceFillsUpCase {
  std::string name;
  std::string device_size;     // of the destination's file system
  std::uint32_t noise_side;    // one page of RGB noise: side * side * 3 bytes of PDF
  std::vector<std::string> args;
  std::string pdf_name;
  // The writer holds up to 256 KB of output before it writes any: a document smaller than
  // that fails only when it is finished, after its source was logged as built; a larger one
  // fails while its pages are written, before that.
  bool fails_when_finished;
  bool with_old_jpeg;  // an old-JPEG multi-page source too, whose copy must go as well
};
void PrintTo(const DeviceFillsUpCase& c, std::ostream* os) { *os << c.name; }

class DeviceFillsUp : public ConverterTest, public ::testing::WithParamInterface<DeviceFillsUpCase> {};

TEST_P(DeviceFillsUp, ReportsTheFailedWriteAndLeavesNothing) {
  const DeviceFillsUpCase& c = GetParam();
  if (c.with_old_jpeg) TESSCONV_REQUIRE_CORPUS();
  MountedTmpfs device(out, "size=" + c.device_size);
  if (!device.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  ASSERT_TRUE(write_noise_tiff(in("a.tif"), c.noise_side));
  if (c.with_old_jpeg)
    write_file(in("b.tif"), read_file(corpus_dir() + "/ojpeg/ojpeg-middle-3p.tif"));
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-logf", log_path, "-mtif", "all"});
  args.insert(args.end(), c.args.begin(), c.args.end());

  const LimitedRunResult r = run_tessconv_limited(args, {{"XDG_DATA_HOME", app_data}},
                                                  kRunLimitSeconds);
  ASSERT_FALSE(r.hung);
  ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
  const std::string message = couldnt_write(dest(c.pdf_name));
  EXPECT_NE(r.run.out.find(message), std::string::npos) << r.run.out;
  const std::string log = read_file(log_path);
  const std::size_t failure = log.find(message);
  ASSERT_NE(failure, std::string::npos) << log;
  const std::size_t built = log.find(in("a.tif") + "\t" + dest(c.pdf_name) + "\tBuild_Ok\n");
  if (c.fails_when_finished) {
    EXPECT_LT(built, failure) << log;
  } else {
    EXPECT_EQ(built, std::string::npos) << log;
  }
  // The log keeps its "Build_Ok" (and, with one document per source, its total of 1): standard
  // error says the document is not written, and names the source it held.
  EXPECT_EQ(r.run.err, "tessconv: Couldn't write the output file " + dest(c.pdf_name) +
                           ": No space left on device" +
                           (c.fails_when_finished ? "; it held " + in("a.tif") : "") + "\n");
  // No file under the destination name, no temporary file beside it, no copy left.
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Phases, DeviceFillsUp,
    ::testing::Values(
        DeviceFillsUpCase{"pages_one_per_source", "128k", 400, {"-sf", "a.tif"}, "a.tif.pdf",
                       false, false},
        DeviceFillsUpCase{"finishing_one_per_source", "64k", 150, {"-sf", "a.tif"}, "a.tif.pdf",
                       true, false},
        DeviceFillsUpCase{"pages_combined", "128k", 400, {"-bm", "1", "-df", "all.pdf"},
                       "all.pdf", false, false},
        DeviceFillsUpCase{"finishing_combined", "64k", 150, {"-bm", "1", "-df", "all.pdf"},
                       "all.pdf", true, false},
        DeviceFillsUpCase{"pages_combined_with_old_jpeg_copy", "128k", 400,
                       {"-bm", "1", "-df", "all.pdf"}, "all.pdf", false, true}),
    [](const auto& param_info) { return param_info.param.name; });

// ---- Destinations that cannot be written -----------------------------------------------------

enum class Unwritable { read_only_folder, name_is_a_folder, name_is_a_fifo };

struct DestinationCase {
  std::string name;
  Unwritable what;
  std::vector<std::string> args;
  std::string pdf_name;
  bool existing_file;         // a file is already under the destination name
  bool skipped;               // the build is skipped as already existing, not failed
};
void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }

class UnwritableDestination : public ConverterTest,
                              public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(UnwritableDestination, ReportsItAndTouchesNothing) {
  const DestinationCase& c = GetParam();
  ASSERT_TRUE(write_noise_tiff(in("a.tif"), 20));
  std::optional<MountedTmpfs> device;
  const bool read_only_folder = c.what == Unwritable::read_only_folder;
  if (read_only_folder) {
    // A read-only file system: permissions alone do not stop root, who runs these tests.
    device.emplace(out, "size=256k");
    if (!device->mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    if (c.existing_file) write_file(dest(c.pdf_name), "the user's file\n");
    ASSERT_TRUE(device->make_read_only());
  } else if (c.what == Unwritable::name_is_a_folder) {
    ASSERT_EQ(mkdir(dest(c.pdf_name).c_str(), 0700), 0);
    write_file(dest(c.pdf_name) + "/inside", "the user's file\n");
  } else {
    ASSERT_EQ(mkfifo(dest(c.pdf_name).c_str(), 0600), 0);
  }
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-logf", log_path});
  args.insert(args.end(), c.args.begin(), c.args.end());
  const LimitedRunResult r = run_tessconv_limited(args, {{"XDG_DATA_HOME", app_data}},
                                                  kRunLimitSeconds);
  ASSERT_FALSE(r.hung) << "the run hung";
  ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
  if (c.skipped) {
    EXPECT_NE(r.run.out.find("\nDestination PDF file already exist,skip building it.\n"),
              std::string::npos) << r.run.out;
  } else {
    EXPECT_NE(r.run.out.find(open_failed(dest(c.pdf_name))), std::string::npos) << r.run.out;
    EXPECT_NE(read_file(log_path).find(open_failed(dest(c.pdf_name))), std::string::npos);
  }
  EXPECT_NE(r.run.out.find(kNothing), std::string::npos) << r.run.out;
  // The system's reason for a destination that cannot be created goes to standard error.
  if (c.skipped) {
    EXPECT_EQ(r.run.err, "");
  } else {
    const char* reason = read_only_folder                          ? "Read-only file system"
                         : c.what == Unwritable::name_is_a_folder ? "Is a directory"
                                                                   : "not a regular file";
    EXPECT_EQ(r.run.err, "tessconv: " + dest(c.pdf_name) + ": cannot be created: " + reason +
                             "\n");
  }
  // What was there is still there, and nothing was added beside it.
  if (read_only_folder && !c.existing_file) {
    EXPECT_EQ(list_dir(out), std::vector<std::string>{});
  } else {
    EXPECT_EQ(list_dir(out), std::vector<std::string>{c.pdf_name});
  }
  if (read_only_folder && c.existing_file) {
    EXPECT_EQ(read_file(dest(c.pdf_name)), "the user's file\n");
  } else if (c.what == Unwritable::name_is_a_folder) {
    EXPECT_EQ(list_dir(dest(c.pdf_name)), std::vector<std::string>{"inside"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, UnwritableDestination,
    ::testing::Values(
        DestinationCase{"read_only_folder", Unwritable::read_only_folder, {}, "a.tif.pdf",
                        false, false},
        DestinationCase{"read_only_folder_combined", Unwritable::read_only_folder,
                        {"-bm", "1", "-df", "all.pdf"}, "all.pdf", false, false},
        DestinationCase{"read_only_folder_overwriting", Unwritable::read_only_folder,
                        {"-om", "1"}, "a.tif.pdf", true, false},
        DestinationCase{"name_is_a_folder", Unwritable::name_is_a_folder, {}, "a.tif.pdf", false,
                        true},
        DestinationCase{"name_is_a_folder_overwriting", Unwritable::name_is_a_folder,
                        {"-om", "1"}, "a.tif.pdf", false, false},
        DestinationCase{"name_is_a_folder_combined_overwriting", Unwritable::name_is_a_folder,
                        {"-bm", "1", "-df", "all.pdf", "-om", "1"}, "all.pdf", false, false},
        // Never opened, so never waited on.
        DestinationCase{"name_is_a_fifo", Unwritable::name_is_a_fifo, {}, "a.tif.pdf", false,
                        true},
        DestinationCase{"name_is_a_fifo_overwriting", Unwritable::name_is_a_fifo, {"-om", "1"},
                        "a.tif.pdf", false, false}),
    [](const auto& param_info) { return param_info.param.name; });

// ---- Sources that are damaged or change under the run -----------------------------------------

// Five 200 x 150 pages, each directory before its pixel data.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> kFivePages(5, {200, 150});

// A source cut inside the pixel data of its third page: pages 1 and 2 are converted, page 3 is
// counted but cannot be loaded, and pages 4 and 5 are gone with the rest of the file.
TEST_F(ConverterTest, SourceCutInsideAPageKeepsThePagesBeforeIt) {
  const auto data = append_gray_pages(in("cut.tif"), kFivePages);
  ASSERT_EQ(data.size(), 5u);
  ASSERT_EQ(truncate(in("cut.tif").c_str(), static_cast<off_t>(data[2] + 1000)), 0);
  const RunResult r = run(with_folders({"-mtif", "all", "-ps", "auto"}));
  ASSERT_EQ(r.exit_status, 0);
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"cut.tif.pdf"}) << r.out;
  EXPECT_EQ(read_pdf(dest("cut.tif.pdf")).pages.size(), 2u);
}

struct ChangingSourceCase {
  std::string name;
  bool remove;  // else: cut after the first page's data
};
void PrintTo(const ChangingSourceCase& c, std::ostream* os) { *os << c.name; }

class SourceChangesDuringTheRun : public ConverterTest,
                                  public ::testing::WithParamInterface<ChangingSourceCase> {};

// The source is cut short or removed after its pages were counted, while they are loaded: the
// run goes on with the pages it can still load and ends normally.
TEST_P(SourceChangesDuringTheRun, EndsNormallyWithThePagesItCouldLoad) {
  const std::string source = in("big.tif");
  const auto data = append_gray_pages(source, std::vector<std::pair<std::uint32_t, std::uint32_t>>(
                                                  40, {600, 600}));
  ASSERT_EQ(data.size(), 40u);
  BackgroundRun run({"-sd", src, "-dd", out, "-mtif", "all"}, {{"XDG_DATA_HOME", app_data}});
  // The first progress line comes after the count and the first page.
  const std::string progress = "Current Tiff Page(s) Converted: ";
  while (run.running() && run.out().find(progress) == std::string::npos) {
    run.wait(0.0005);
  }
  ASSERT_TRUE(run.running()) << "the run ended before it could be interrupted";
  run.send(SIGSTOP);
  if (GetParam().remove) {
    ASSERT_EQ(unlink(source.c_str()), 0);
  } else {
    ASSERT_EQ(truncate(source.c_str(), static_cast<off_t>(data[1])), 0);
  }
  run.send(SIGCONT);
  ASSERT_TRUE(run.wait(kRunLimitSeconds)) << "hung";
  ASSERT_TRUE(run.exited()) << "ended by signal " << run.term_signal();
  EXPECT_EQ(run.exit_status(), 0);
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"big.tif.pdf"}) << run.out();
  const std::size_t pages = read_pdf(dest("big.tif.pdf")).pages.size();
  EXPECT_GE(pages, 1u);
  EXPECT_LT(pages, 40u);
}

INSTANTIATE_TEST_SUITE_P(Changes, SourceChangesDuringTheRun,
                         ::testing::Values(ChangingSourceCase{"cut_short", false},
                                           ChangingSourceCase{"removed", true}),
                         [](const auto& param_info) { return param_info.param.name; });

// An old-JPEG multi-page source is cut short while its pages are copied: the copier holds the
// file open across pages, and must read the part that is gone as a read error, not crash.
TEST_F(ConverterTest, SourceCutWhileItsPagesAreCopied) {
  TESSCONV_REQUIRE_CORPUS();
  const std::string base = read_file(corpus_dir() + "/real/old-style-jpeg-compression.tif");
  const std::string source = in("scan.tif");
  write_file(source, base);
  const auto data = append_gray_pages(
      source, std::vector<std::pair<std::uint32_t, std::uint32_t>>(6, {2000, 2000}));
  ASSERT_EQ(data.size(), 6u);
  BackgroundRun run({"-sd", src, "-dd", out, "-mtif", "all"}, {{"XDG_DATA_HOME", app_data}});
  // The copier prints this after each page it copied, while it holds the source open.
  const std::string copied = "Analyzing Current Tiff File: ";
  while (run.running() && run.out().find(copied) == std::string::npos) {
    run.wait(0.0005);
  }
  ASSERT_TRUE(run.running()) << "the run ended before it could be interrupted";
  run.send(SIGSTOP);
  ASSERT_EQ(truncate(source.c_str(), static_cast<off_t>(base.size())), 0);
  run.send(SIGCONT);
  ASSERT_TRUE(run.wait(kRunLimitSeconds)) << "hung";
  ASSERT_TRUE(run.exited()) << "ended by signal " << run.term_signal();
  EXPECT_EQ(run.exit_status(), 0);
  // The copy ends with the pages copied before the cut, and the document holds them.
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"scan.tif.pdf"}) << run.out();
  EXPECT_GE(read_pdf(dest("scan.tif.pdf")).pages.size(), 1u);
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

// ---- Pages too large to convert ----------------------------------------------------------------

struct HostilePageCase {
  std::string name;
  bool old_jpeg_first;   // the old-JPEG page first, so that the file goes through the copier
  bool normal_first;     // a small page first
  std::size_t pages;     // in the PDF; 0: no PDF
};
void PrintTo(const HostilePageCase& c, std::ostream* os) { *os << c.name; }

class HostilePage : public ConverterTest, public ::testing::WithParamInterface<HostilePageCase> {};

// A page claiming 100000 x 100000 pixels of 4 samples (40 GB, from a file of a few kilobytes) is
// passed over like a page that cannot be loaded, by the copier and the page loader alike, and
// the run goes on at once.
TEST_P(HostilePage, IsPassedOverLikeAnUnloadablePage) {
  const HostilePageCase& c = GetParam();
  const std::string source = in("hostile.tif");
  if (c.old_jpeg_first) {
    TESSCONV_REQUIRE_CORPUS();
    write_file(source, read_file(corpus_dir() + "/real/old-style-jpeg-compression.tif"));
  }
  if (c.normal_first) {
    ASSERT_EQ(append_gray_pages(source, {{200, 150}}).size(), 1u);
  }
  ASSERT_TRUE(append_inflating_page(source, 100000, 100000, 4, 10));
  const LimitedRunResult r = run_tessconv_limited(with_folders({"-mtif", "all"}),
                                                  {{"XDG_DATA_HOME", app_data}}, kRunLimitSeconds);
  ASSERT_FALSE(r.hung) << "the run hung";
  ASSERT_EQ(r.run.exit_status, 0);
  if (c.pages == 0) {
    EXPECT_EQ(list_dir(out), std::vector<std::string>{});
  } else {
    ASSERT_EQ(checked_outputs(), std::vector<std::string>{"hostile.tif.pdf"}) << r.run.out;
    EXPECT_EQ(read_pdf(dest("hostile.tif.pdf")).pages.size(), c.pages);
  }
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePage,
    ::testing::Values(HostilePageCase{"alone", false, false, 0},
                      HostilePageCase{"after_a_normal_page", false, true, 1},
                      HostilePageCase{"in_a_file_that_is_copied", true, true, 2}),
    [](const auto& param_info) { return param_info.param.name; });

// ---- Large pages: the limit guards decoding -----------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void on_jpeg_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// The first image of a PDF's first page, and its JPEG data decoded by libjpeg at an eighth of its
// size (from the blocks' DC values alone: quick, whatever the image's size).
struct FirstImage {
  long long width = 0;
  long long height = 0;
  std::string filter;
  JDIMENSION eighth_width = 0;
  JDIMENSION eighth_height = 0;
  std::vector<std::uint8_t> eighth;  // RGB samples
};

FirstImage first_image(const std::string& pdf_path) {
  FirstImage image;
  QPDF pdf;
  pdf.processFile(pdf_path.c_str());
  const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (pages.empty()) return image;
  const std::map<std::string, QPDFObjectHandle> images =
      QPDFPageObjectHelper(pages[0]).getImages();
  if (images.empty()) return image;
  QPDFObjectHandle stream = images.begin()->second;
  QPDFObjectHandle dict = stream.getDict();
  image.width = dict.getKey("/Width").getIntValue();
  image.height = dict.getKey("/Height").getIntValue();
  image.filter = dict.getKey("/Filter").isName() ? dict.getKey("/Filter").getName() : "";
  if (image.filter != "/DCTDecode") return image;
  const std::shared_ptr<Buffer> data = stream.getRawStreamData();
  JpegErrors errors;
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  jpeg_create_decompress(&cinfo);
  if (setjmp(errors.jump)) {
    ADD_FAILURE() << "libjpeg cannot decode the image";
    jpeg_destroy_decompress(&cinfo);
    return image;
  }
  jpeg_mem_src(&cinfo, data->getBuffer(), static_cast<unsigned long>(data->getSize()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  image.eighth_width = cinfo.output_width;
  image.eighth_height = cinfo.output_height;
  const std::size_t row = static_cast<std::size_t>(cinfo.output_width) * 3;
  image.eighth.resize(row * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW at = image.eighth.data() + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &at, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

// 20000 x 20000 RGB pixels (an A0 scan in colour at 600 dpi): 1.2 GB of samples, above the
// 1 GiB a decoded page may take. JPEG data passes into the PDF as it is and is never decoded,
// so the page is converted; the same page in Deflate strips is decoded (or walked, which decodes
// every sample) and is refused.
TEST_F(ConverterTest, ALargePageIsRefusedOnlyWhereItWouldBeDecoded) {
  constexpr std::uint32_t kSide = 20000;
  ASSERT_TRUE(append_flat_jpeg_page(in("jpeg.tif"), kSide, kSide));
  ASSERT_TRUE(append_inflating_page(in("deflate.tif"), kSide, kSide, 3, 100));
  const LimitedRunResult r = run_tessconv_limited(with_folders({"-bs", "0"}),
                                                  {{"XDG_DATA_HOME", app_data}}, kRunLimitSeconds);
  ASSERT_FALSE(r.hung) << "the run hung";
  ASSERT_EQ(r.run.exit_status, 0);
  EXPECT_EQ(r.run.err, "tessconv: " + in("deflate.tif") +
                           ": 0 of 1 pages converted; page 1: the page is too large to convert\n");
  ASSERT_EQ(checked_outputs(), std::vector<std::string>{"jpeg.tif.pdf"});
  const FirstImage image = first_image(dest("jpeg.tif.pdf"));
  EXPECT_EQ(image.width, kSide);
  EXPECT_EQ(image.height, kSide);
  EXPECT_EQ(image.filter, "/DCTDecode");
  EXPECT_EQ(image.eighth_width, kSide / 8);
  EXPECT_EQ(image.eighth_height, kSide / 8);
  EXPECT_EQ(std::count(image.eighth.begin(), image.eighth.end(), 128), 3ll * (kSide / 8) * (kSide / 8));
}

// ---- Entries of the source folder that are not files -----------------------------------------

struct SpecialEntriesCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> outputs;
  std::vector<std::string> skipped;  // sources logged as skipped
};
void PrintTo(const SpecialEntriesCase& c, std::ostream* os) { *os << c.name; }

class SpecialEntries : public ConverterTest,
                       public ::testing::WithParamInterface<SpecialEntriesCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_noise_tiff(in("a.tif"), 20));
    ASSERT_EQ(mkfifo(in("fifo.tif").c_str(), 0600), 0);
    ASSERT_EQ(symlink(root.file("missing.tif").c_str(), in("dangling.tif").c_str()), 0);
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = in("socket.tif");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    if (socket_ >= 0) close(socket_);
  }
  int socket_ = -1;
};

TEST_P(SpecialEntries, AreNeverOpenedAndNothingHangs) {
  const SpecialEntriesCase& c = GetParam();
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-logf", log_path});
  args.insert(args.end(), c.args.begin(), c.args.end());
  const LimitedRunResult r = run_tessconv_limited(args, {{"XDG_DATA_HOME", app_data}},
                                                  kRunLimitSeconds);
  ASSERT_FALSE(r.hung) << "the run hung";
  ASSERT_EQ(r.run.exit_status, 0);
  EXPECT_EQ(checked_outputs(), c.outputs) << r.run.out;
  // A listed entry is a source that cannot be loaded; a scanned folder never hands one out.
  const std::string log = read_file(log_path);
  for (const std::string name : {"fifo.tif", "socket.tif", "dangling.tif"}) {
    const bool listed = std::find(c.skipped.begin(), c.skipped.end(), name) != c.skipped.end();
    const std::size_t record = log.find(in(name) + "\t");
    ASSERT_EQ(record != std::string::npos, listed) << name << "\n" << log;
    if (listed) {
      const std::string line = log.substr(record, log.find('\n', record) - record);
      EXPECT_TRUE(line.ends_with("\tSkipped (Unsurpported File Type)")) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SpecialEntries,
    ::testing::Values(
        SpecialEntriesCase{"folder_scan", {}, {"a.tif.pdf"}, {}},
        SpecialEntriesCase{"folder_scan_combined", {"-bm", "1", "-df", "all.pdf"}, {"all.pdf"},
                           {}},
        SpecialEntriesCase{"list_naming_a_fifo", {"-sf", "fifo.tif/a.tif"}, {"a.tif.pdf"},
                           {"fifo.tif"}},
        SpecialEntriesCase{"list_naming_a_fifo_combined",
                           {"-sf", "fifo.tif/a.tif", "-bm", "1", "-df", "all.pdf"}, {"all.pdf"},
                           {"fifo.tif"}},
        SpecialEntriesCase{"list_naming_a_socket_and_a_dangling_link",
                           {"-sf", "socket.tif/dangling.tif/a.tif"}, {"a.tif.pdf"},
                           {"socket.tif", "dangling.tif"}}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessconv::test
