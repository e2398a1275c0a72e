// Documents that cannot be made: a destination that cannot be opened, a device that fills up,
// and security settings the PDF writer refuses. No file may be left behind.
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "e2e/converter_fixture.h"
#include "support/tiff_fixture.h"

namespace tessconv::test {
namespace {

const std::string kNothing = "\nNo file has been converted to PDF document!\n";
const std::string kSupport = "Please contact support@tessconv.example with the error message above.\n";

std::string open_failed(const std::string& path) {
  return "\n\nDestination PDF file open failed. (file name invalid? or file already opened?)\n"
         "Destination PDF file name: " + path + "\n\n";
}

struct OpenFailedCase {
  std::string name;
  std::string dest_folder;  // inside the temporary tree
  std::vector<std::string> args;
  std::string pdf_name;
  std::string reason;  // the system's, on standard error
};
void PrintTo(const OpenFailedCase& c, std::ostream* os) { *os << c.name; }

class OpenFailed : public ConverterTest, public ::testing::WithParamInterface<OpenFailedCase> {};

TEST_P(OpenFailed, ReportsTheDestinationOnConsoleAndInTheLog) {
  const OpenFailedCase& c = GetParam();
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  write_file(root.file("plain-file"), "a file, not a folder\n");
  std::string folder = root.file(c.dest_folder);
  if (c.dest_folder == "<long>") {
    // A folder whose own path fits (505 bytes) while the PDF's path in it does not.
    folder = root.path();
    while (folder.size() < 505) {
      folder += "/" + std::string(std::min<std::size_t>(200, 505 - folder.size() - 1), 'd');
    }
    std::filesystem::create_directories(folder);
  }
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = {"-sd", src, "-dd", folder, "-logf", log_path};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = run(args);
  const std::string pdf = folder + "/" + c.pdf_name;
  const std::string building = c.pdf_name == "all.pdf" ? "Building...\n" : "\nBuilding...\n";
  EXPECT_EQ(r.out, std::string(kBanner) + building + open_failed(pdf) + kNothing);
  const std::string rows(74, '-');
  EXPECT_EQ(mask_stamps(read_file(log_path)), "\nBuilding Start: <stamp>\n" + rows + "\n" +
                                                  open_failed(pdf) + kNothing + rows +
                                                  "\nBuilding Finished: <stamp>\n");
  EXPECT_EQ(r.err, "tessconv: " + pdf + ": cannot be created: " + c.reason + "\n");
  EXPECT_FALSE(file_exists(pdf));
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, OpenFailed,
    ::testing::Values(OpenFailedCase{"missing_folder", "missing", {}, "a.tif.pdf",
                                     "No such file or directory"},
                      OpenFailedCase{"folder_is_a_file", "plain-file", {}, "a.tif.pdf",
                                     "Not a directory"},
                      // An existing folder, but the PDF's path is longer than a path may be.
                      OpenFailedCase{"path_too_long", "<long>", {}, "a.tif.pdf",
                                     "File name too long"},
                      OpenFailedCase{"missing_folder_combined", "missing",
                                     {"-bm", "1", "-df", "all.pdf"}, "all.pdf",
                                     "No such file or directory"}),
    [](const auto& param_info) { return param_info.param.name; });

// A small file system of its own for the destination, mounted for one test.
class SmallDevice {
 public:
  explicit SmallDevice(const std::string& folder) : folder_(folder) {
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDevice() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Noise does not compress: a page whose PDF cannot fit on the small device.
bool write_noise_tiff(const std::string& path, std::uint32_t side) {
  TiffPageSpec page;
  page.width = side;
  page.height = side;
  page.spp = 3;
  page.photometric = 2;  // RGB
  std::mt19937 random(7);
  page.samples.resize(row_bytes(page) * side);
  for (auto& byte : page.samples) byte = static_cast<std::uint8_t>(random());
  return write_tiff(path, {page});
}

struct FullDeviceCase {
  std::string name;
  std::vector<std::string> args;
  std::string pdf_name;
  std::string held;  // the source logged "Build_Ok" for the document before it failed
};
void PrintTo(const FullDeviceCase& c, std::ostream* os) { *os << c.name; }

class FullDevice : public ConverterTest, public ::testing::WithParamInterface<FullDeviceCase> {};

TEST_P(FullDevice, ReportsTheWriteFailureAndLeavesNoFile) {
  const FullDeviceCase& c = GetParam();
  SmallDevice device(out);
  if (!device.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  ASSERT_TRUE(write_noise_tiff(in("a.tif"), 200));
  ASSERT_TRUE(write_noise_tiff(in("b.tif"), 300));
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-logf", log_path});
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = run(args);
  ASSERT_EQ(r.exit_status, 0);
  const std::string message = "\nError:\nCouldn't write " + dest(c.pdf_name) +
                              ".\nEnsure your free disk space is enough!\n";
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_NE(read_file(log_path).find(message), std::string::npos);
  // The system's reason, which the console's words only guess at, and the source the log
  // names "Build_Ok" although no file holds it.
  EXPECT_EQ(r.err, "tessconv: Couldn't write the output file " + dest(c.pdf_name) +
                       ": No space left on device" +
                       (c.held.empty() ? "" : "; it held " + in(c.held)) + "\n");
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FullDevice,
    ::testing::Values(FullDeviceCase{"one_per_source", {"-sf", "b.tif"}, "b.tif.pdf", ""},
                      FullDeviceCase{"combined", {"-bm", "1", "-df", "all.pdf"}, "all.pdf",
                                     "a.tif"}),
    [](const auto& param_info) { return param_info.param.name; });

// The device fills while the pages of an old-style JPEG file are taken from its temporary copy:
// the document is abandoned and the copy does not outlive it.
TEST_F(ConverterTest, WriteFailureWhileReadingTheCopyRemovesTheCopy) {
  TESSCONV_REQUIRE_CORPUS();
  SmallDevice device(out);
  if (!device.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const RunResult r = run({"-sd", corpus_dir() + "/ojpeg", "-sf", "ojpeg-middle-3p.tif", "-dd",
                           out, "-mtif", "all"});
  EXPECT_NE(r.out.find("\tAnalyzing Current Tiff File: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nError:\nCouldn't write " + dest("ojpeg-middle-3p.tif.pdf") + "."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

// An open password with an owner password given as an empty text: the writer refuses the
// document; its message is reported with the support line and no file remains.
class RefusedSecurity : public ConverterTest,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(RefusedSecurity, ReportsTheRefusalAndLeavesNoFile) {
  ASSERT_TRUE(write_sized_tiff(in("a.tif"), {{30, 40}}));
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-logf", log_path, "-up", "secret", "-op", ""});
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const RunResult r = run(args);

  const std::string head = std::string(kBanner) + "\nBuilding...\n\nError:\n";
  const std::string tail = "\n" + kSupport + kNothing;
  ASSERT_GT(r.out.size(), head.size() + tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  const std::string library_text =
      r.out.substr(head.size(), r.out.size() - head.size() - tail.size());
  EXPECT_FALSE(library_text.empty());
  EXPECT_EQ(library_text.find('\n'), std::string::npos);

  const std::string rows(74, '-');
  EXPECT_EQ(mask_stamps(read_file(log_path)),
            "\nBuilding Start: <stamp>\n" + rows + "\n\nError:\n" + library_text + "\n" +
                kSupport + kNothing + rows + "\nBuilding Finished: <stamp>\n");
  EXPECT_EQ(r.err, "tessconv: " + dest("a.tif.pdf") + " not written: " + library_text + "\n");
  EXPECT_EQ(list_dir(out), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Levels, RefusedSecurity,
                         ::testing::Values(std::vector<std::string>{"-sl", "1"},
                                           std::vector<std::string>{"-sl", "2"}));

}  // namespace
}  // namespace tessconv::test
