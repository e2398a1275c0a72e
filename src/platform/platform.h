// Operating-system services the converter needs, behind one small interface.
//
// The converter never calls the operating system for these directly: the run takes the platform
// once, from platform::current(), and hands it as a Platform& to everything that needs it (the
// source walk, the document and its output file, the page loader, the copier). In a normal run
// it is the POSIX implementation; tests pass, or install, a FakePlatform (fake_platform.h) to
// control folders, time and disk space.
//
// POSIX behaviour (settled):
//  - paths use "/" as separator;
//  - a folder listing comes sorted in ascending byte order of the names; a name beginning with "."
//    is hidden; an entry that is not a regular file after following links (folder, FIFO, socket,
//    device, dangling link) is reported as not regular and is never handed out as a source;
//  - the application-data folder is $XDG_DATA_HOME when it is an absolute path, else
//    $HOME/.local/share, created with mode 0700 when missing;
//  - free disk space is every free byte of the volume (statvfs f_bfree * f_frsize).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

  // The path separator, "/" on POSIX.
  virtual char separator() const = 0;
  // True for every byte that separates path components: the separator itself, and on Windows
  // also "/", which its file services accept as well.
  virtual bool is_separator(char c) const { return c == separator(); }

  // Lists every entry of `folder` (which ends in the separator), "." and ".." excluded, in
  // ascending byte order of their names. False when the folder is missing, is no folder or
  // cannot be read; an empty folder gives true and no entry.
  virtual bool list_folder(const std::string& folder, std::vector<FolderEntry>* entries) = 0;

  virtual LocalTime local_time() = 0;

  // True when `path` names a regular file, after following links. Only such a file is opened as
  // a source: opening a FIFO for reading waits for a writer, and devices, sockets, folders and
  // dangling links hold no image.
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

  // Creates and opens ("wb") a new hidden temporary file in the folder of `dest_path`, for a file
  // that will later be moved onto `dest_path` with replace_file. Its name has a fixed length,
  // whatever the destination's, so that every destination name the file system allows can be
  // written. The temporary file is registered for removal on SIGINT/SIGTERM until
  // forget_temp_file is called. Null when it cannot be created, with errno saying why.
  virtual std::FILE* create_temp_file(const std::string& dest_path, std::string* temp_path) = 0;

  // Forces what has been written to `file` (flushed first) onto the disk, so that a power cut
  // after the file has been renamed onto its name cannot leave the name with empty contents.
  // False when the system reports a failure.
  virtual bool flush_to_disk(std::FILE* file) = 0;

  // Atomically moves `from` onto `to`, replacing `to` when it exists, and forces the folder's new
  // entry onto the disk; a temporary `from` is forgotten. False when the move fails.
  virtual bool replace_file(const std::string& from, const std::string& to) = 0;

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

// For a helper thread the process starts: interruptions (SIGINT, SIGTERM, SIGHUP) are never
// delivered to it, so they always reach the thread that holds them back around its temporary
// files (see remember_temp_file).
void keep_interrupts_from_this_thread();

// Fills `data` with bytes from the system's random source (getrandom); should that fail, with
// bytes mixed from the clock, the process id and a counter, which still differ between files.
void fill_random(void* data, std::size_t size);

}  // namespace tessconv::platform
