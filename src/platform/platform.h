// Operating-system services the converter needs, behind one small interface.
//
// The converter never calls the operating system for these directly: the run takes the platform
// once, from platform::current(), and hands it as a Platform& to everything that needs it (the
// source walk, the document and its output file, the page loader, the copier). In a normal run
// it is the build's own implementation (platform_posix.cc or platform_win32.cc, chosen by
// CMake); tests pass, or install, a FakePlatform (fake_platform.h) to control folders, time and
// disk space. The free functions at the end (opening files by name, the console, memory, the
// program's arguments) have no fake: they are what the converter uses in place of the C and C++
// libraries' own, whose narrow names go through the ANSI code page on Windows.
//
// Every path and text crossing this interface is UTF-8 (on POSIX: bytes as given).
//
// POSIX behaviour (settled):
//  - paths use "/" as separator;
//  - a folder listing comes sorted in ascending byte order of the names; a name beginning with "."
//    is hidden; an entry that is not a regular file after following links (folder, FIFO, socket,
//    device, dangling link) is reported as not regular and is never handed out as a source;
//  - the application-data folder is $XDG_DATA_HOME when it is an absolute path, else
//    $HOME/.local/share, created with mode 0700 when missing;
//  - free disk space is every free byte of the volume (statvfs f_bfree * f_frsize).
//
// Windows behaviour:
//  - "\\" is the separator, and "/" is accepted as one too; drive letters and UNC paths are
//    plain paths;
//  - a folder listing (FindFirstFileW/FindNextFileW) comes in the order the file system hands
//    it out; hidden and system entries carry their attributes;
//  - the application-data folder is the user's roaming AppData folder (SHGetKnownFolderPath),
//    created when missing;
//  - file names reach the system as UTF-16, converted from the UTF-8 given here;
//  - free disk space is every free byte of the volume (GetDiskFreeSpaceExW);
//  - an interruption (Ctrl-C, Ctrl-Break, the console closing) removes the registered temporary
//    files as SIGINT does on POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct tiff;  // libtiff's TIFF

namespace tessconv::platform {

// What the name of every temporary file create_temp_file makes begins with: hidden, and the
// same for every destination.
inline constexpr const char* kTempFilePrefix = ".tessconv-";

struct FolderEntry {
  std::string name;
  bool hidden = false;     // dot-file on POSIX, hidden attribute on Windows
  bool system = false;     // system attribute (Windows only)
  bool directory = false;  // a folder, after following links
  bool regular = true;     // a regular file after following links
};

// What tells one file from another, and one state of a file from the next: a file replaced,
// rewritten or cut short under the same name gets a different stamp.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  int utc_offset_minutes = 0;  // east of UTC: +540 in Tokyo, -300 in New York in winter
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The path separator, "/" on POSIX, "\\" on Windows.
  virtual char separator() const = 0;
  // True for every byte that separates path components: the separator itself, and on Windows
  // also "/", which its file services accept as well.
  virtual bool is_separator(char c) const { return c == separator(); }

  // Lists every entry of `folder` (which ends in the separator), "." and ".." excluded: on
  // POSIX in ascending byte order of their names, on Windows in the order the directory search
  // returns them. False, with errno saying why, when the folder is missing, is no folder or
  // cannot be read; an empty folder gives true and no entry on POSIX (on Windows the search of
  // any folder but a drive's root finds "." first, and a search that finds nothing at all
  // fails).
  virtual bool list_folder(const std::string& folder, std::vector<FolderEntry>* entries) = 0;

  virtual LocalTime local_time() = 0;

  // True when `path` names a regular file, after following links. Only such a file is opened as
  // a source: opening a FIFO for reading waits for a writer, and devices, sockets, folders and
  // dangling links hold no image. When false, errno holds the system's reason when the path
  // could not be looked at (ENOENT for a missing file or a dangling link, EACCES, ...), and 0
  // when it names something that is no regular file.
  virtual bool is_regular_file(const std::string& path) = 0;
  // Like is_regular_file, and sets `stamp` for the file when it is one.
  virtual bool regular_file_stamp(const std::string& path, FileStamp* stamp) = 0;

  // Removes a file, and forgets it as a temporary file (see remember_temp_file). False when it
  // could not be removed.
  virtual bool delete_file(const std::string& path) = 0;

  // The user's application-data folder (without a trailing separator), created when missing.
  // False when none can be had.
  virtual bool app_data_folder(std::string* folder) = 0;

  // All free bytes of the volume that holds `path`. False when unknown.
  virtual bool free_disk_space(const std::string& path, std::uint64_t* bytes) = 0;

  // Creates a new, empty file named `name` in `folder` (which ends in the separator) exclusively,
  // readable and writable by its owner only. When that name is taken, a free variant is created
  // instead ("scan.tif" -> "scan-1.tif", "scan-2.tif", ...). An existing file is never opened,
  // replaced or removed. Sets `path` to the file created; false when none could be created.
  // The file is a temporary one: it is registered for removal on SIGINT/SIGTERM until it is
  // deleted with delete_file (or forget_temp_file is called).
  virtual bool create_unique_file(const std::string& folder, const std::string& name,
                                  std::string* path) = 0;

  // The file that writing to `path` reaches: `path` itself, or, when its last component is a
  // symbolic link, the file the link points to (through links to links), whether that file exists
  // yet or not. A finished file is moved onto this path, beside it, so that the link stays and its
  // target receives the new contents. False, with errno saying why, when the links go round in a
  // loop or cannot be read.
  virtual bool link_target(const std::string& path, std::string* target) = 0;

  // Creates and opens ("wb") a new hidden temporary file in the folder of `dest_path`, for a file
  // that will later be moved onto `dest_path` with replace_file or move_file_if_absent (so
  // `dest_path` is one link_target has followed already). Its name has a fixed length,
  // whatever the destination's, so that every destination name the file system allows can be
  // written. The temporary file is registered for removal on SIGINT/SIGTERM until
  // forget_temp_file is called. Null when it cannot be created, with errno saying why.
  virtual std::FILE* create_temp_file(const std::string& dest_path, std::string* temp_path) = 0;

  // Forces what has been written to `file` (flushed first) onto the disk, so that a power cut
  // after the file has been renamed onto its name cannot leave the name with empty contents.
  // False when the system reports a failure.
  virtual bool flush_to_disk(std::FILE* file) = 0;

  // Atomically moves `from` onto `to`, replacing `to` when it exists, and forces the folder's new
  // entry onto the disk; a temporary `from` is forgotten. The file moved keeps what the replaced
  // one allowed whom: its permission bits, and its owner and group as far as the process may
  // give them (POSIX); its access control list and attributes (Windows). False, with errno
  // saying why, when the move fails.
  virtual bool replace_file(const std::string& from, const std::string& to) = 0;

  enum class MoveOutcome {
    moved,       // `from` is now `to`
    name_taken,  // something already had the name `to`: it is left as it was, and so is `from`
    failed,      // errno says why; `from` is left where it was
  };
  // Moves `from` onto `to` only when nothing has that name yet, as one step: a file that takes
  // the name in the meantime (another process's) is never replaced. Forces the folder's new entry
  // onto the disk and forgets a temporary `from`, as replace_file does.
  virtual MoveOutcome move_file_if_absent(const std::string& from, const std::string& to) = 0;

  // Files the process removes itself when it is interrupted (SIGINT, SIGTERM, SIGHUP) before
  // they are finished. Registration is cheap and async-signal-safe to act on. The platform's own
  // creating, moving and deleting calls register and forget their files while holding those
  // signals back, so no interruption falls between a file and its registration.
  virtual void remember_temp_file(const std::string& path) = 0;
  virtual void forget_temp_file(const std::string& path) = 0;
};

// The platform of the process: the real one unless a test has installed another. Only the
// run's entry point and tests ask for it; everything else is handed its Platform&.
Platform& current();
// Installs `platform` for the process (tests); nullptr restores the real one.
void set_current(Platform* platform);

// Makes the memory allocator keep the page-sized buffers a conversion frees and hand them out
// again, instead of giving them back to the system after every page and having every byte of
// the next page's buffers faulted in and zeroed afresh. Peak memory stays what one page needs.
void reuse_page_buffers();

// A console that goes away (the reader of a pipe has exited, as `tessconv ... | head` does) must
// not end the run half-way: writes to it then fail and are dropped, and the run finishes or
// cleans up as it would have. Called once, first thing in main.
void keep_running_when_output_closes();

// For a worker thread the process starts: interruptions (SIGINT, SIGTERM, SIGHUP) are never
// delivered to it, so they always reach the thread that holds them back around its temporary
// files (see remember_temp_file).
void keep_interrupts_from_this_thread();

// What an interruption costs, told as the process ends: `line` (a whole line of standard error,
// its "\n" included) is written once the temporary files are removed, when at least one was
// still registered: it speaks of work those files held, and says nothing true once the last of
// them has been moved onto its name or removed. "" writes nothing. The line is kept in fixed
// storage, cut to 4095 bytes (still ending in "\n"), so that the interruption touches no
// allocator; setting it is one step for the interruption, as registering a file is.
void set_interruption_notice(std::string_view line);

// Fills `data` with bytes from the system's random source (getrandom, BCryptGenRandom); should
// that fail, with bytes mixed from the clock, the process id and a counter, which still differ
// between files.
void fill_random(void* data, std::size_t size);

// How many processors this process may keep busy: those its CPU affinity allows (taskset, the
// cpuset a batch scheduler or container gives it), fewer when its control group's CPU quota is
// smaller (Linux cgroup v2 cpu.max, a container's CPU limit); at least 1.
unsigned usable_processors();

// The program's arguments, argv[0] included, as UTF-8: on POSIX the bytes of `argv`; on Windows
// the process's UTF-16 command line as the C runtime splits it for wmain, since the narrow `argv`
// has lost every character outside the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// Writes `text` to `stream` (standard output or standard error) and flushes it. On a Windows
// console the UTF-8 text is written as UTF-16 (WriteConsoleW), which shows every character
// whatever the console's code page; a stream that is redirected, and every stream on POSIX,
// receives its bytes (through the stream's own mode: a Windows text stream ends lines in CR LF).
void write_console(std::FILE* stream, std::string_view text);

// std::fopen with a UTF-8 name; on Windows text mode ("w+", "a+" without "b") writes "\n" as
// CR LF.
std::FILE* open_file(const std::string& path, const char* mode);

// libtiff's TIFFOpen with a UTF-8 name and libtiff's mode letters. On Windows the file is opened
// by its UTF-16 name and shared for deletion too, so that an interruption can remove a
// temporary copy libtiff is still writing.
::tiff* open_tiff(const std::string& path, const char* mode);

// The std::filesystem path for a UTF-8 path (std::filesystem takes a narrow string in the ANSI
// code page on Windows).
std::filesystem::path file_system_path(const std::string& path);

// A file opened for reading by name, read at given offsets without a file position of its own.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile() { close(); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False when `path` cannot be opened; an open file is closed first.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return handle_ != kClosed; }
  // The file's size when it was opened (0 when unknown).
  std::uint64_t size() const { return size_; }
  // Reads up to `size` bytes at `offset` into `out`: the number read (short only at the end of
  // the file), or -1 on an error.
  std::int64_t read_at(std::uint64_t offset, void* out, std::size_t size) const;

 private:
  // One read of the system's at `offset`, `size` at least 1: the number of bytes read, 0 at the
  // end of the file, -1 on an error.
  std::int64_t read_some(std::uint64_t offset, std::uint8_t* out, std::size_t size) const;

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a descriptor on POSIX, a HANDLE on Windows
  std::uint64_t size_ = 0;
};

// A file written only at its end, whole writes at a time, also while other processes append to
// it (a run log that runs overlapping from cron share): every append is one write of the
// system's on a file opened for appending (O_APPEND; FILE_APPEND_DATA on Windows), which the
// system places at the end of the file as one piece, so no other writer's bytes fall inside it.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens `path` for appending, created when missing, and emptied first when `empty_first`.
  // Other programs may go on reading and writing it. False when it cannot be opened, with errno
  // saying why; an open file is closed first.
  bool open(const std::string& path, bool empty_first);
  void close();
  bool is_open() const { return handle_ != kClosed; }
  // Appends `text` with one write. The file is a text file: on Windows each "\n" reaches it as
  // CR LF. False when the write fails or is cut short.
  bool append(std::string_view text);

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a descriptor on POSIX, a HANDLE on Windows
};

// Memory straight from the system for large buffers: `size` bytes (a multiple of 2 MB), at a
// 2 MB boundary where the system may back them with huge pages (POSIX). Null when there is none.
void* map_memory(std::size_t size);
// Gives back `size` bytes of what map_memory returned: the whole of it (from its start), or its
// tail (from later on), which then must be given back no more.
void unmap_memory(void* at, std::size_t size) noexcept;

}  // namespace tessconv::platform
