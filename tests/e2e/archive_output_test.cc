// What archives ask of the output besides correct pages: the same bytes when the same files are
// converted again with SOURCE_DATE_EPOCH set, and in a combined document a bookmark per source.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/converter_fixture.h"

namespace tessconv::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path().string());
  }
  return files;
}

class ArchiveOutputTest : public ConverterTest {};

// The corpus converted twice, with one worker and with eight, in both build modes: every PDF is
// the same to the byte, its /ID and date included, and the date is the epoch's, in UTC.
TEST_F(ArchiveOutputTest, SourceDateEpochGivesTheSameBytesEveryRun) {
  TESSCONV_REQUIRE_CORPUS();
  for (const auto& entry : fs::directory_iterator(fs::path(corpus_dir()) / "real")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".tif" || ext == ".tiff") {
      fs::copy_file(entry.path(), fs::path(src) / entry.path().filename());
    }
  }
  const std::map<std::string, std::string> env = {{"SOURCE_DATE_EPOCH", "1700000000"}};
  const std::vector<std::vector<std::string>> modes = {
      {"-mtif", "all"}, {"-bm", "1", "-df", "all.pdf", "-mtif", "all", "-bkm", "1"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode[0]);
    std::vector<std::map<std::string, std::string>> runs;
    for (const char* workers : {"1", "8"}) {
      fs::remove_all(out);
      fs::create_directory(out);
      std::vector<std::string> args = with_folders(mode);
      args.insert(args.end(), {"-om", "1", "-bs", "0", "-workers", workers});
      const RunResult r = run(args, env);
      ASSERT_EQ(r.exit_status, 0) << r.err;
      runs.push_back(folder_files(out));
    }
    ASSERT_FALSE(runs[0].empty());
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (const auto& [name, bytes] : runs[0]) {
      EXPECT_TRUE(bytes == runs[1][name]) << name << " differs from one run to the next";
      EXPECT_NE(bytes.find("/CreationDate (D:20231114221320Z)"), std::string::npos) << name;
    }
  }
}

struct Bookmark {
  std::string title;
  int page;  // 0-based
  bool operator==(const Bookmark&) const = default;
};

void PrintTo(const Bookmark& b, std::ostream* os) { *os << b.title << " @" << b.page; }

std::vector<Bookmark> bookmarks_of(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  std::map<QPDFObjGen, int> page_index;
  int index = 0;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    page_index[page.getObjectHandle().getObjGen()] = index++;
  }
  std::vector<Bookmark> marks;
  QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
  if (!outlines.isDictionary()) return marks;
  for (QPDFObjectHandle item = outlines.getKey("/First"); item.isDictionary();
       item = item.getKey("/Next")) {
    const QPDFObjGen target = item.getKey("/Dest").getArrayItem(0).getObjGen();
    marks.push_back({item.getKey("/Title").getUTF8Value(),
                     page_index.count(target) != 0 ? page_index[target] : -1});
  }
  return marks;
}

// One entry per source whose pages went in, titled by its file name (Unicode as it is), opening
// its first page; a source of no page gets none. Without -bkm 1 there is no outline.
TEST_F(ArchiveOutputTest, ACombinedDocumentHasABookmarkPerSource) {
  TESSCONV_REQUIRE_CORPUS();
  const fs::path corpus = corpus_dir();
  fs::copy_file(corpus / "ojpeg" / "ojpeg-layouts-4p.tif", in("four.tif"));
  fs::copy_file(corpus / "real" / "10ct_32bit_128.tiff", in("float.tif"));
  fs::copy_file(corpus / "real" / "hopper_g4.tif", in("\xC3\xA9t\xC3\xA9.tif"));
  const std::string list = "four.tif/float.tif/\xC3\xA9t\xC3\xA9.tif/four.tif";
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "-bkm 1" : "no -bkm");
    std::vector<std::string> args =
        with_folders({"-sf", list, "-bm", "1", "-df", "all.pdf", "-mtif", "all", "-om", "1"});
    if (asked) args.insert(args.end(), {"-bkm", "1"});
    const RunResult r = run(args);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<Bookmark> want =
        asked ? std::vector<Bookmark>{{"four.tif", 0}, {"\xC3\xA9t\xC3\xA9.tif", 4}, {"four.tif", 5}}
              : std::vector<Bookmark>{};
    EXPECT_EQ(bookmarks_of(dest("all.pdf")), want);
    checked_outputs();
  }
}

}  // namespace
}  // namespace tessconv::test
