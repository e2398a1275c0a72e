#include "convert/source_list_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/source_files.h"
#include "support/memory_stream.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

// A list whose stream holds `text`, read from the start.
SourceListFile list_of(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return SourceListFile(stream, true, "source list \"test\"");
}

// Every line next() hands out, "<NUL>" for a line that names no file, up to the end.
std::vector<std::string> lines_of(SourceListFile& list) {
  std::vector<std::string> lines;
  std::string name;
  for (;;) {
    const SourceListFile::Line line = list.next(&name);
    if (line == SourceListFile::Line::name) {
      lines.push_back(name);
    } else if (line == SourceListFile::Line::no_name) {
      lines.push_back("<NUL>#" + std::to_string(list.line_number()));
    } else {
      EXPECT_EQ(line, SourceListFile::Line::end) << list.failure();
      EXPECT_EQ(list.next(&name), SourceListFile::Line::end);  // and stays there
      return lines;
    }
  }
}

TEST(SourceListFile, OneNameALineTakenAsWritten) {
  const std::string long_name(600, 'n');
  const std::string cut(kSourceItemMax, 'n');
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {}},
      {"\n\n\r\n", {}},
      {"a.tif\nb.tif\n", {"a.tif", "b.tif"}},
      {"a.tif\r\nb.tif\r\n", {"a.tif", "b.tif"}},  // CR LF line ends
      {"a.tif\r\nb.tif\r", {"a.tif", "b.tif"}},    // the last line's CR without its LF
      {"a.tif\nb.tif", {"a.tif", "b.tif"}},        // no line end after the last name
      {"\na.tif\n\n\nb.tif\n\n", {"a.tif", "b.tif"}},
      // Nothing else is interpreted: spaces, quotes, patterns, a CR inside the line, "/".
      {" a .tif \n\"q.tif\"\n*.tif\nc\rd.tif\nsub/e.tif\na/b.tif/c.tif\n",
       {" a .tif ", "\"q.tif\"", "*.tif", "c\rd.tif", "sub/e.tif", "a/b.tif/c.tif"}},
      {"a.tif\na.tif\n", {"a.tif", "a.tif"}},
      // A name keeps its first 511 bytes, as an -sf item does; the line end is no part of it.
      {long_name + "\nz.tif\n", {cut, "z.tif"}},
      {long_name + "\r\n", {cut}},
      {cut + "\r\n" + cut + "x\r\n", {cut, cut}},
      {std::string(kSourceItemMax - 1, 'n') + "\r\n", {std::string(kSourceItemMax - 1, 'n')}},
      // A NUL byte ends a path for the system: the line would name another file.
      {"a.tif\nx" + std::string(1, '\0') + ".tif\nb.tif\n", {"a.tif", "<NUL>#2", "b.tif"}},
      {long_name + std::string(1, '\0') + "\n", {"<NUL>#1"}},
  };
  for (const Case& c : cases) {
    SourceListFile list = list_of(c.text);
    EXPECT_EQ(lines_of(list), c.names) << ::testing::PrintToString(c.text.substr(0, 40));
  }

  // Far more than -sf's 128, in the order written.
  std::string text;
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) {
    names.push_back("scan-" + std::to_string(i) + ".tif");
    text += names.back() + "\n";
  }
  SourceListFile list = list_of(text);
  EXPECT_EQ(lines_of(list), names);
}

TEST(SourceListFile, ALineNumberCountsBlankLinesToo) {
  SourceListFile list = list_of("\n\na.tif\r\n\r\nb.tif");
  std::string name;
  ASSERT_EQ(list.next(&name), SourceListFile::Line::name);
  EXPECT_EQ(list.line_number(), 3u);
  ASSERT_EQ(list.next(&name), SourceListFile::Line::name);
  EXPECT_EQ(list.line_number(), 5u);
}

TEST(SourceListFile, WhatTheSystemCannotReadIsFailedWithItsReason) {
  // Readable: a list with names, and an empty one.
  for (const std::string text : {"a.tif\n", ""}) {
    SourceListFile list = list_of(text);
    std::string problem;
    EXPECT_TRUE(list.readable(&problem)) << problem;
    EXPECT_EQ(lines_of(list), text.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{"a.tif"});
  }

  // A folder opens for reading on POSIX, and fails at the first read.
  test::TempDir dir;
  SourceListFile folder(std::fopen(dir.path().c_str(), "rb"), true, "folder");
  std::string problem;
  EXPECT_FALSE(folder.readable(&problem));
  EXPECT_EQ(problem, std::strerror(EISDIR));
  std::string name;
  EXPECT_EQ(folder.next(&name), SourceListFile::Line::failed);
}

// A stream whose reads fail after its first `good` bytes, as a list on a failing disk or a
// network file system that goes away does.
struct FailingStream {
  std::string bytes;
  std::size_t good;
  std::size_t at = 0;
};

std::FILE* failing_stream(FailingStream* state) {
  cookie_io_functions_t io = {};
  io.read = [](void* cookie, char* out, std::size_t size) -> ssize_t {
    auto* s = static_cast<FailingStream*>(cookie);
    if (s->at >= s->good) {
      errno = EIO;
      return -1;
    }
    // One byte a read: the failure comes exactly where it is placed.
    out[0] = s->bytes[s->at++];
    return size > 0 ? 1 : 0;
  };
  return fopencookie(state, "r", io);
}

TEST(SourceListFile, AListThatFailsPartWayHandsOutNoCutLine) {
  // The failure falls inside "b.tif": a part of it could name another file.
  FailingStream state{"a.tif\nb.tif\nc.tif\n", 8};
  SourceListFile list(failing_stream(&state), true, "source list \"test\"");
  std::string problem;
  ASSERT_TRUE(list.readable(&problem)) << problem;
  std::string name;
  ASSERT_EQ(list.next(&name), SourceListFile::Line::name);
  EXPECT_EQ(name, "a.tif");
  EXPECT_EQ(list.next(&name), SourceListFile::Line::failed);
  EXPECT_EQ(list.failure(), std::strerror(EIO));
  EXPECT_EQ(list.line_number(), 1u);
  EXPECT_EQ(list.next(&name), SourceListFile::Line::failed);
}

// The walk ends there, and says where and why: the names after it are not converted, and a
// rerun of the same list must not look like a run that converted the whole list.
TEST(SourceListFile, AWalkOverAListThatFailsSaysWhereItStopped) {
  FailingStream state{"a.tif\nb.tif\nc.tif\n", 15};
  Config config;
  config.source_folder = "in/";
  config.source_mode = SourceMode::list_file;
  config.source_list =
      std::make_shared<SourceListFile>(failing_stream(&state), true, "source list \"l.txt\"");
  test::MemoryStream console;
  test::MemoryStream warnings;
  Reporter reporter(console.file(), warnings.file());
  SourceWalk sources(config, platform::current(), reporter);
  std::vector<std::string> paths;
  while (sources.next()) paths.push_back(sources.current_path());
  EXPECT_EQ(paths, (std::vector<std::string>{"in/a.tif", "in/b.tif"}));
  EXPECT_EQ(warnings.text(), "tessconv: source list \"l.txt\" cannot be read past line 2: " +
                                 std::string(std::strerror(EIO)) +
                                 "; the rest of it is not converted\n");
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace tessconv
