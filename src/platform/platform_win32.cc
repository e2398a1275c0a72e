// Win32 implementation of the platform services. Every name reaches the system as UTF-16 through
// the W functions: the A functions, and the C runtime's narrow names, would go through the ANSI
// code page and lose every character outside it.
#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <initguid.h>  // FOLDERID_RoamingAppData is defined here, not imported
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <tiffio.h>

#include "platform/interruption_notice.h"
#include "platform/mixed_bytes.h"
#include "platform/numbered_name.h"
#include "platform/platform.h"
#include "platform/temp_file_slots.h"

// The C runtime's own splitting of the UTF-16 command line, the one wmain receives (msvcrt.dll).
extern "C" {
struct tessconv_startupinfo {
  int new_mode;
};
__declspec(dllimport) int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,
                                         int expand_wildcards, tessconv_startupinfo* info);
}

namespace tessconv::platform {
namespace {

std::wstring widen(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const int size = static_cast<int>(length);
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string narrow(const wchar_t* text) { return narrow(text, std::wcslen(text)); }

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

// The folder part of `path`, with its separator; ".\\" when it has none.
std::string folder_of(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !is_path_separator(path[end - 1])) --end;
  return end == 0 ? std::string(".\\") : path.substr(0, end);
}

// The errno that stands for the system's last error, for callers that report strerror.
int errno_from_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// What every file of ours is opened with: other programs may read and write it, and a file may
// be deleted while it is open (an interruption removes temporary files the run still holds).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Temporary files to remove when the process is interrupted. Windows runs the console's control
// handler on a thread of its own, while the run goes on: the lock makes creating or removing a
// temporary file and changing its registration one step for the handler, which takes the lock
// and keeps it until the process has ended.
TempFileSlots<wchar_t> temp_files;
// What the temporary files held, written once they are removed (set_interruption_notice).
InterruptionNotice interruption_notice;

class TempFileLock {
 public:
  TempFileLock() { InitializeCriticalSection(&section_); }
  void lock() { EnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;  // re-entrant: registration runs inside the creating calls
};

TempFileLock& temp_file_lock() {
  static TempFileLock instance;
  return instance;
}

using InterruptsHeld = std::lock_guard<TempFileLock>;

BOOL WINAPI remove_temp_files_on_interrupt(DWORD) {
  temp_file_lock().lock();  // never released: the process ends with the default handler
  const bool work_lost = temp_files.any();
  temp_files.remove_all([](const wchar_t* path) { DeleteFileW(path); });
  // The handler runs on a thread of its own, not inside a signal: the console's own writing
  // serves.
  if (work_lost) write_console(stderr, interruption_notice.text());
  return FALSE;  // the next handler, the system's, ends the process as Ctrl-C always does
}

void install_interrupt_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(remove_temp_files_on_interrupt, TRUE); });
}

// Opens `path` for its attributes only (a folder too), without keeping anyone out of it.
HANDLE open_for_attributes(const std::string& path) {
  return CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::int64_t filetime_ns(std::uint64_t ticks) {
  return static_cast<std::int64_t>(ticks) * 100;  // FILETIME counts 100 ns
}

class Win32Platform final : public Platform {
 public:
  char separator() const override { return '\\'; }
  bool is_separator(char c) const override { return is_path_separator(c); }

  bool list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(widen(folder + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      errno = errno_from_last_error();
      return false;
    }
    do {
      const std::string name = narrow(found.cFileName);
      if (name == "." || name == "..") continue;
      FolderEntry e;
      e.name = name;
      const DWORD attributes = found.dwFileAttributes;
      e.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
      e.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
      e.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      e.regular = !e.directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
      entries->push_back(std::move(e));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
  }

  LocalTime local_time() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION zone;
    const DWORD which = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;  // minutes west of UTC
    if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    if (which == TIME_ZONE_ID_INVALID) bias = 0;
    return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                     now.wMinute, now.wSecond, static_cast<int>(-bias)};
  }

  bool is_regular_file(const std::string& path) override {
    FileStamp stamp;
    return regular_file_stamp(path, &stamp);
  }

  // A regular file is one on a disk (not a device such as NUL or CON, not a pipe) that is no
  // folder.
  bool regular_file_stamp(const std::string& path, FileStamp* stamp) override {
    const HANDLE file = open_for_attributes(path);
    if (file == INVALID_HANDLE_VALUE) {
      errno = errno_from_last_error();
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const bool have_basic =
        regular && GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(file);
    if (!regular) {
      errno = 0;
      return false;
    }
    stamp->device = info.dwVolumeSerialNumber;
    stamp->inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    stamp->modified_ns = filetime_ns((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                     info.ftLastWriteTime.dwLowDateTime);
    stamp->changed_ns = have_basic ? filetime_ns(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart))
                                   : stamp->modified_ns;
    return true;
  }

  bool delete_file(const std::string& path) override {
    const InterruptsHeld held(temp_file_lock());
    const bool removed = DeleteFileW(widen(path).c_str()) != 0;
    forget_temp_file(path);
    return removed;
  }

  bool app_data_folder(std::string* folder) override {
    PWSTR path = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path);
    const bool found = SUCCEEDED(result) && path != nullptr && path[0] != L'\0';
    if (found) *folder = narrow(path);
    CoTaskMemFree(path);
    if (!found) return false;
    while (folder->size() > 3 && is_path_separator(folder->back())) folder->pop_back();
    return true;
  }

  bool free_disk_space(const std::string& path, std::uint64_t* bytes) override {
    ULARGE_INTEGER free_bytes;
    if (!GetDiskFreeSpaceExW(widen(folder_of(path)).c_str(), nullptr, nullptr, &free_bytes)) {
      return false;
    }
    *bytes = free_bytes.QuadPart;
    return true;
  }

  bool create_unique_file(const std::string& folder, const std::string& name,
                          std::string* path) override {
    install_interrupt_cleanup();
    const InterruptsHeld held(temp_file_lock());
    for (int n = 0; n < 10000; ++n) {
      const std::string candidate = folder + numbered_name(name, n);
      const HANDLE file = CreateFileW(widen(candidate).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        *path = candidate;
        remember_temp_file(candidate);
        return true;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
  }

  std::FILE* create_temp_file(const std::string& dest_path, std::string* temp_path) override {
    install_interrupt_cleanup();
    const InterruptsHeld held(temp_file_lock());
    std::size_t end = dest_path.size();
    while (end > 0 && !is_path_separator(dest_path[end - 1])) --end;
    const std::string folder = dest_path.substr(0, end);
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
      unsigned char random[6];
      fill_random(random, sizeof random);
      std::string candidate = folder + kTempFilePrefix;
      for (const unsigned char r : random) candidate.push_back(kLetters[r % 62]);
      const HANDLE file = CreateFileW(widen(candidate).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        errno = errno_from_last_error();
        return nullptr;
      }
      const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
      std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
      if (f == nullptr) {
        if (fd >= 0) {
          _close(fd);
        } else {
          CloseHandle(file);
        }
        DeleteFileW(widen(candidate).c_str());
        errno = EMFILE;
        return nullptr;
      }
      *temp_path = candidate;
      remember_temp_file(candidate);
      return f;
    }
    errno = EEXIST;
    return nullptr;
  }

  bool flush_to_disk(std::FILE* file) override {
    if (std::fflush(file) != 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) return false;
    if (FlushFileBuffers(handle)) return true;
    errno = errno_from_last_error();
    return false;
  }

  // Only a link whose target exists is followed (the system resolves it): a dangling one is
  // taken as the name itself.
  bool link_target(const std::string& path, std::string* target) override {
    *target = path;
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return true;
    }
    const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    std::wstring final_path(MAX_PATH, L'\0');
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD n = GetFinalPathNameByHandleW(file, final_path.data(),
                                        static_cast<DWORD>(final_path.size()), kFlags);
    if (n >= final_path.size()) {  // too small: n is the size needed
      final_path.assign(n, L'\0');
      n = GetFinalPathNameByHandleW(file, final_path.data(), n, kFlags);
    }
    CloseHandle(file);
    if (n == 0 || n >= final_path.size()) return true;
    final_path.resize(n);
    // "\\?\C:\..." and "\\?\UNC\server\share\..." in their usual forms.
    if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      final_path = L"\\\\" + final_path.substr(8);
    } else if (final_path.rfind(L"\\\\?\\", 0) == 0 && final_path.size() > 5 &&
               final_path[5] == L':') {
      final_path = final_path.substr(4);
    }
    *target = narrow(final_path.data(), final_path.size());
    return true;
  }

  // ReplaceFileW gives the new file the replaced one's access control list and attributes.
  // When there is nothing to replace, or the system could not give the new file its name (the
  // old one may be gone then), it is moved there as any other; MOVEFILE_WRITE_THROUGH returns
  // once the move is on the disk, as the folder's fsync makes sure on POSIX.
  bool replace_file(const std::string& from, const std::string& to) override {
    const InterruptsHeld held(temp_file_lock());
    const std::wstring wide_from = widen(from);
    const std::wstring wide_to = widen(to);
    bool moved = ReplaceFileW(wide_to.c_str(), wide_from.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                              nullptr, nullptr) != 0;
    if (!moved) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
          error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        moved = MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      } else {
        SetLastError(error);
      }
    }
    if (!moved) {
      errno = errno_from_last_error();
      return false;
    }
    forget_temp_file(from);
    return true;
  }

  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, as one step.
  MoveOutcome move_file_if_absent(const std::string& from, const std::string& to) override {
    const InterruptsHeld held(temp_file_lock());
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
      forget_temp_file(from);
      return MoveOutcome::moved;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return MoveOutcome::name_taken;
    errno = errno_from_last_error();
    return MoveOutcome::failed;
  }

  void remember_temp_file(const std::string& path) override {
    install_interrupt_cleanup();
    const std::wstring wide = widen(path);
    const InterruptsHeld held(temp_file_lock());
    temp_files.add(wide);
  }

  void forget_temp_file(const std::string& path) override {
    const std::wstring wide = widen(path);
    const InterruptsHeld held(temp_file_lock());
    temp_files.remove(wide);
  }
};

}  // namespace

Platform& real_platform() {
  static Win32Platform instance;
  return instance;
}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails, and the run goes on.
void keep_running_when_output_closes() {}

// The console's control handler runs on a thread Windows starts for it, never on ours.
void keep_interrupts_from_this_thread() {}

void set_interruption_notice(std::string_view line) {
  install_interrupt_cleanup();
  const InterruptsHeld held(temp_file_lock());
  interruption_notice.set(line);
}

unsigned usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  // A process limited to some processors of its group; otherwise every group's processors
  // (threads of a process may run in any group since Windows 11 and Server 2022).
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != system_mask && process_mask != 0) {
    unsigned count = 0;
    for (DWORD_PTR m = process_mask; m != 0; m &= m - 1) ++count;
    return count;
  }
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return all > 0 ? static_cast<unsigned>(all) : 1u;
}

void fill_random(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) {
    return;
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  fill_mixed_bytes(static_cast<std::uint64_t>(now.QuadPart) ^ (GetTickCount64() << 30) ^
                       (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40),
                   out, size);
}

// The C runtime's heap needs no tuning for page-sized buffers: the large ones come from
// map_memory.
void reuse_page_buffers() {}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  tessconv_startupinfo info{0};
  if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
    return std::vector<std::string>(argv, argv + argc);  // the narrow ones, better than none
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
  return arguments;
}

void write_console(std::FILE* stream, std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    return;
  }
  std::fflush(stream);  // whatever was written to the stream itself comes first
  const std::wstring wide = widen(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    // Consoles take limited writes: a few kilobytes at a time.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) {
      return;
    }
    done += written;
  }
}

std::FILE* open_file(const std::string& path, const char* mode) {
  return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

// libtiff's TIFFFdOpen takes the file's HANDLE on Windows, as its TIFFOpenW does after opening
// the file: the modes are libtiff's ("r" reads, "r+" updates, "w" creates or empties, "a"
// updates or creates).
::tiff* open_tiff(const std::string& path, const char* mode) {
  const bool read_only = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
  DWORD disposition = OPEN_EXISTING;
  if (mode[0] == 'w') disposition = CREATE_ALWAYS;
  if (mode[0] == 'a') disposition = OPEN_ALWAYS;
  const HANDLE file =
      CreateFileW(widen(path).c_str(), read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                  kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // Handles fit in 32 bits, as the system promises for 32-bit processes to share them.
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
  TIFF* tif = TIFFFdOpen(fd, path.c_str(), mode);
  if (tif == nullptr) CloseHandle(file);
  return tif;
}

std::filesystem::path file_system_path(const std::string& path) {
  return std::filesystem::path(widen(path));
}

bool ReadOnlyFile::open(const std::string& path) {
  close();
  const HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  return true;
}

void ReadOnlyFile::close() {
  if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kClosed;
  size_ = 0;
}

std::int64_t ReadOnlyFile::read_some(std::uint64_t offset, std::uint8_t* out,
                                     std::size_t size) const {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, chunk, &n, &where)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return n;
}

// Only FILE_APPEND_DATA, without FILE_WRITE_DATA: the system then writes every WriteFile at
// the end of the file as one piece. Emptying needs the right to write anywhere, so an emptied
// file is created afresh by a handle of its own first.
bool AppendFile::open(const std::string& path, bool empty_first) {
  close();
  const std::wstring name = widen(path);
  if (empty_first) {
    const HANDLE emptied = CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (emptied == INVALID_HANDLE_VALUE) {
      errno = errno_from_last_error();
      return false;
    }
    CloseHandle(emptied);
  }
  const HANDLE file = CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = errno_from_last_error();
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void AppendFile::close() {
  if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kClosed;
}

// A text file's line ends, as the C runtime's text mode writes them: every "\n" as CR LF.
bool AppendFile::append(std::string_view text) {
  if (handle_ == kClosed) return false;
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16 + 8);
  for (const char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  if (bytes.size() > 0xFFFFFFFFu) return false;  // more than one write can take
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), static_cast<DWORD>(bytes.size()),
                 &written, nullptr)) {
    return false;
  }
  return written == bytes.size();
}

void* map_memory(std::size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// A reservation is released whole, from its start; its tail can only be decommitted, and is
// released with the rest.
void unmap_memory(void* at, std::size_t size) noexcept {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(at, &region, sizeof region) != 0 && region.AllocationBase == at) {
    VirtualFree(at, 0, MEM_RELEASE);
  } else {
    VirtualFree(at, size, MEM_DECOMMIT);
  }
}

}  // namespace tessconv::platform
