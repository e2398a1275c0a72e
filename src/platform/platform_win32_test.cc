// The Win32 platform against the real system (under wine in the cross build), and tessconv.exe
// run over a folder and a file whose names are not ASCII.
#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tessconv::platform {
namespace {

namespace fs = std::filesystem;

std::string utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// Cyrillic, CJK and an accented Latin letter: none of them fits code page 1252 all together.
const std::string kUnicodeName = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82-"
                                 "\xe6\x97\xa5\xe6\x9c\xac-\xc3\xa9";

// A fresh folder under the system's temporary folder (a drive-letter path), removed with its
// contents afterwards. Its path ends in a backslash.
class Win32Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    root_ = fs::path(temp) / (L"tessconv-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64()));
    fs::create_directories(root_);
    folder_ = utf8(root_.wstring()) + "\\";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Creates `name` in the folder with `bytes`.
  void write(const std::string& name, const std::string& bytes) {
    std::FILE* f = open_file(folder_ + name, "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string read(const std::string& path) {
    std::FILE* f = open_file(path, "rb");
    if (f == nullptr) return "<missing>";
    std::string bytes;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
  }

  Platform& os_ = current();
  fs::path root_;
  std::string folder_;
};

TEST_F(Win32Folder, BackslashIsTheSeparatorAndSlashIsAcceptedToo) {
  EXPECT_EQ(os_.separator(), '\\');
  EXPECT_TRUE(os_.is_separator('\\'));
  EXPECT_TRUE(os_.is_separator('/'));
  EXPECT_FALSE(os_.is_separator(':'));
}

// What the scan hands out, with the attributes the source walk filters on, in the order of the
// directory search itself.
TEST_F(Win32Folder, ListingCarriesAttributesInTheSearchOrder) {
  for (const char* name : {"a.tif", "b.TIF", "c.tiff", "d.jpg", "e.tif", "s.tif", "g"}) {
    write(name, "x");
  }
  write(kUnicodeName + ".tif", "x");
  ASSERT_TRUE(SetFileAttributesW((root_ / L"e.tif").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW((root_ / L"s.tif").c_str(), FILE_ATTRIBUTE_SYSTEM));
  fs::create_directory(root_ / L"f.tif");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(os_.list_folder(folder_, &entries));
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) {
    names.push_back(e.name);
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.hidden, e.name == "e.tif");
    EXPECT_EQ(e.system, e.name == "s.tif");
    EXPECT_EQ(e.directory, e.name == "f.tif");
    EXPECT_EQ(e.regular, e.name != "f.tif");
  }

  std::vector<std::string> searched;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((root_ / L"*.*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    const std::string name = utf8(found.cFileName);
    if (name != "." && name != "..") searched.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(names, searched);
  EXPECT_EQ(std::count(names.begin(), names.end(), kUnicodeName + ".tif"), 1);
  EXPECT_EQ(names.size(), 9u);
}

TEST_F(Win32Folder, FolderGivenWithSlashesOrMissing) {
  write("a.tif", "x");
  std::string slashed = folder_;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(os_.list_folder(slashed, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a.tif");
  EXPECT_FALSE(os_.list_folder(folder_ + "missing\\", &entries));
  EXPECT_FALSE(os_.list_folder(folder_ + "a.tif\\", &entries));
}

// The run log's file: every append lands at the end of the file as it is then, whoever else has
// written there, and its lines end in CR LF as a text file's do.
TEST_F(Win32Folder, AppendsLandAtTheEndWithCrLfLineEnds) {
  const std::string path = folder_ + kUnicodeName + ".log";
  AppendFile first;
  AppendFile second;
  ASSERT_TRUE(first.open(path, false));  // created
  ASSERT_TRUE(second.open(path, false));
  EXPECT_TRUE(first.append("\nBuilding Start\n---"));
  EXPECT_TRUE(second.append("a\tb\n"));
  EXPECT_TRUE(first.append("\nBuilding Finished\n"));
  EXPECT_EQ(read(path), "\r\nBuilding Start\r\n---a\tb\r\n\r\nBuilding Finished\r\n");
  second.close();
  ASSERT_TRUE(first.open(path, true));  // emptied, and closed before
  EXPECT_TRUE(first.append("new\n"));
  first.close();
  EXPECT_EQ(read(path), "new\r\n");
  EXPECT_FALSE(first.open(folder_ + "missing\\run.log", false));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Win32Folder, AppDataIsTheRoamingFolder) {
  std::string folder;
  ASSERT_TRUE(os_.app_data_folder(&folder));
  PWSTR known = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)));
  const std::string expected = utf8(known);
  CoTaskMemFree(known);
  EXPECT_EQ(folder, expected);
  EXPECT_NE(folder.find("Roaming"), std::string::npos) << folder;
  EXPECT_TRUE(fs::is_directory(file_system_path(folder)));
}

// The finish of a PDF: the temporary file, flushed, takes the place of an existing destination.
TEST_F(Win32Folder, FinishedFileReplacesTheExistingOne) {
  const std::string dest = folder_ + kUnicodeName + ".pdf";
  write(kUnicodeName + ".pdf", "old contents");
  std::string temp;
  std::FILE* f = os_.create_temp_file(dest, &temp);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(temp.rfind(folder_ + kTempFilePrefix, 0), 0u) << temp;
  std::fputs("new\ncontents", f);  // binary: no CR added
  EXPECT_TRUE(os_.flush_to_disk(f));
  std::fclose(f);
  ASSERT_TRUE(os_.replace_file(temp, dest));
  EXPECT_EQ(read(dest), "new\ncontents");
  EXPECT_FALSE(os_.is_regular_file(temp));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(os_.list_folder(folder_, &entries));
  EXPECT_EQ(entries.size(), 1u);
}

// In skip mode a finished file takes its name only while nothing has it: another run's file
// under the name stays, and so does the finished one, for its writer to remove.
TEST_F(Win32Folder, MovingWithoutReplacingLeavesAFileThatHasTheName) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken);
    const std::string dest = folder_ + kUnicodeName + (taken ? "-taken.pdf" : "-free.pdf");
    if (taken) write(kUnicodeName + "-taken.pdf", "theirs");
    std::string temp;
    std::FILE* f = os_.create_temp_file(dest, &temp);
    ASSERT_NE(f, nullptr);
    std::fputs("ours", f);
    std::fclose(f);
    EXPECT_EQ(os_.move_file_if_absent(temp, dest),
              taken ? Platform::MoveOutcome::name_taken : Platform::MoveOutcome::moved);
    EXPECT_EQ(read(dest), taken ? "theirs" : "ours");
    EXPECT_EQ(os_.is_regular_file(temp), taken);
    if (taken) {
      EXPECT_TRUE(os_.delete_file(temp));
    }
  }
}

// A temporary file still open is removed all the same (an interruption removes it while the
// run holds it).
TEST_F(Win32Folder, OpenTemporaryFileCanBeDeleted) {
  std::string temp;
  std::FILE* f = os_.create_temp_file(folder_ + "out.pdf", &temp);
  ASSERT_NE(f, nullptr);
  std::fputs("partial", f);
  std::fflush(f);
  EXPECT_TRUE(os_.delete_file(temp));
  std::fclose(f);
  EXPECT_FALSE(os_.is_regular_file(temp));
}

TEST_F(Win32Folder, UniqueFilesNeverReplaceExistingOnes) {
  write(kUnicodeName + ".tif", "the user's");
  std::string first, second;
  ASSERT_TRUE(os_.create_unique_file(folder_, kUnicodeName + ".tif", &first));
  ASSERT_TRUE(os_.create_unique_file(folder_, kUnicodeName + ".tif", &second));
  EXPECT_EQ(first, folder_ + kUnicodeName + "-1.tif");
  EXPECT_EQ(second, folder_ + kUnicodeName + "-2.tif");
  EXPECT_EQ(read(folder_ + kUnicodeName + ".tif"), "the user's");
  EXPECT_TRUE(os_.delete_file(first));
  EXPECT_TRUE(os_.delete_file(second));
}

TEST_F(Win32Folder, RegularFilesAndTheirStamps) {
  write(kUnicodeName + ".tif", "12345");
  const std::string path = folder_ + kUnicodeName + ".tif";
  FileStamp before;
  ASSERT_TRUE(os_.regular_file_stamp(path, &before));
  EXPECT_EQ(before.size, 5u);
  write(kUnicodeName + ".tif", "1234567");
  FileStamp after;
  ASSERT_TRUE(os_.regular_file_stamp(path, &after));
  EXPECT_NE(before, after);
  EXPECT_EQ(after.size, 7u);

  // What is no regular file says why in errno: the system's reason when the name cannot be
  // looked at, 0 when it names something else.
  fs::create_directory(root_ / L"sub");
  errno = -1;
  EXPECT_FALSE(os_.is_regular_file(folder_ + "sub"));
  EXPECT_EQ(errno, 0);
  errno = -1;
  EXPECT_FALSE(os_.is_regular_file(folder_ + "missing.tif"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(os_.is_regular_file("NUL"));
  EXPECT_TRUE(os_.is_regular_file(path));
  // Slashes reach the same file.
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  EXPECT_TRUE(os_.is_regular_file(slashed));

  std::uint64_t free_bytes = 0;
  EXPECT_TRUE(os_.free_disk_space(path, &free_bytes));
  EXPECT_GT(free_bytes, 0u);
}

TEST_F(Win32Folder, ReadsAtOffsetsByUnicodeName) {
  write(kUnicodeName + ".bin", "0123456789");
  ReadOnlyFile file;
  ASSERT_TRUE(file.open(folder_ + kUnicodeName + ".bin"));
  EXPECT_EQ(file.size(), 10u);
  char buf[8] = {};
  EXPECT_EQ(file.read_at(6, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(file.read_at(20, buf, sizeof buf), 0);
  EXPECT_FALSE(ReadOnlyFile().open(folder_ + "missing.bin"));
}

// A one-page 8x4 grey TIFF written and read back through libtiff by a non-ASCII name.
void write_grey_tiff(const std::string& path) {
  TIFF* tif = open_tiff(path, "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
  unsigned char pixels[32];
  for (int i = 0; i < 32; ++i) pixels[i] = static_cast<unsigned char>(i * 8);
  ASSERT_EQ(TIFFWriteEncodedStrip(tif, 0, pixels, sizeof pixels), 32);
  TIFFClose(tif);
}

TEST_F(Win32Folder, LibtiffOpensUnicodeNames) {
  const std::string path = folder_ + kUnicodeName + ".tif";
  write_grey_tiff(path);
  TIFF* tif = open_tiff(path, "r");
  ASSERT_NE(tif, nullptr);
  std::uint32_t width = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  EXPECT_EQ(width, 8u);
  TIFFClose(tif);
  EXPECT_EQ(open_tiff(folder_ + "missing.tif", "r"), nullptr);
}

// Runs tessconv.exe (TESSCONV_EXE_FROM_TEST from this program's folder) with `arguments`,
// standard output and standard error to `out`.
DWORD run_tessconv(const std::wstring& arguments, const fs::path& out) {
  wchar_t self[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  const fs::path exe = (fs::path(self).parent_path() / TESSCONV_EXE_FROM_TEST).lexically_normal();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE output = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return 1000;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(output);
  if (!started) return 1001;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1002;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

// The arguments, the source scan, libtiff's open, the PDF's name and the run log's, all with
// characters outside the ANSI code page: the program must keep them through to the files.
TEST_F(Win32Folder, TessconvConvertsUnicodeNamesAndLogsInCrLf) {
  const fs::path source = root_ / fs::path(reinterpret_cast<const char8_t*>(kUnicodeName.c_str()));
  fs::create_directory(source);
  fs::create_directory(root_ / L"out");
  write_grey_tiff(utf8(source.wstring()) + "\\" + kUnicodeName + ".tif");
  const fs::path log = root_ / (source.filename().wstring() + L".log");
  // Slashes in -dd: accepted as separators.
  std::wstring dest = (root_ / L"out").wstring() + L"/";
  const std::wstring arguments = L"-sd \"" + source.wstring() + L"\" -dd \"" + dest +
                                 L"\" -logf \"" + log.wstring() + L"\" -logm overwrite";
  ASSERT_EQ(run_tessconv(arguments, root_ / L"stdout.txt"), 0u);
  const std::string out = read(utf8((root_ / L"stdout.txt").wstring()));
  EXPECT_NE(out.find("Building complete successful!"), std::string::npos) << out;
  // Redirected output is bytes in text mode: the banner's lines end in CR LF.
  EXPECT_EQ(out.rfind("\r\nTessivor (Client)\r\n", 0), 0u) << out;

  const std::string pdf = read(utf8((root_ / L"out").wstring()) + "\\" + kUnicodeName + ".tif.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u) << pdf.substr(0, 20);

  const std::string run_log = read(utf8(log.wstring()));
  EXPECT_NE(run_log.find("\r\nBuilding Start: "), std::string::npos) << run_log;
  for (std::size_t at = run_log.find('\n'); at != std::string::npos; at = run_log.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && run_log[at - 1] == '\r') << "a line end without its CR at " << at;
  }
  EXPECT_NE(run_log.find("\r\nTotal File(s) Converted: 1\r\n"), std::string::npos) << run_log;
}

}  // namespace
}  // namespace tessconv::platform
