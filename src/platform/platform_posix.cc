// POSIX implementation of the platform services.
#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include <tiffio.h>

#include "platform/interruption_notice.h"
#include "platform/mixed_bytes.h"
#include "platform/numbered_name.h"
#include "platform/platform.h"
#include "platform/temp_file_slots.h"

namespace tessconv::platform {
namespace {

// Temporary files to remove when the process is interrupted: the signal handler removes them,
// then writes the notice of what they held.
TempFileSlots<char> temp_files;
InterruptionNotice interruption_notice;

void write_to_standard_error(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Steps that create or remove a temporary file together with its registration, under way on
// any thread, and whether the process is being interrupted. Worker threads never take the
// signal, so the handler (on the main thread) waits for their steps to end before it removes
// what is registered, and no step starts once it runs.
std::atomic<int> steps_under_way{0};
std::atomic<bool> interrupting{false};

extern "C" void remove_temp_files_and_reraise(int sig) {
  interrupting.store(true);
  // Each step is a few system calls; the wait is bounded all the same (about 2 s).
  for (int i = 0; i < 20000 && steps_under_way.load() > 0; ++i) {
    const timespec pause_for{0, 100000};
    nanosleep(&pause_for, nullptr);
  }
  const bool work_lost = temp_files.any();
  temp_files.remove_all([](const char* path) { unlink(path); });
  if (work_lost) write_to_standard_error(interruption_notice.text());
  signal(sig, SIG_DFL);
  raise(sig);
}

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that a temporary file is never
// created or removed without its registration changing in the same step: an interruption in
// between would otherwise leave the file behind.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &previous_);
    for (;;) {
      steps_under_way.fetch_add(1);
      if (!interrupting.load()) break;
      // The process is ending: this thread waits for it rather than make a file nobody removes.
      steps_under_way.fetch_sub(1);
      for (;;) pause();
    }
  }
  // Leaves errno alone: a failed call reports its reason through it after this has run.
  ~InterruptsHeld() {
    const int saved = errno;
    steps_under_way.fetch_sub(1);  // before the signal can reach this thread's own handler
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

void install_interrupt_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = remove_temp_files_and_reraise;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
  });
}

bool make_folder_path(const std::string& path) {
  // Creates every missing folder of an absolute path, the last one with mode 0700.
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Forces the entry `path` has in its folder onto the disk. A failure leaves the file complete
// under its name, so it is not reported.
void flush_folder_entry(const std::string& path) {
  const int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

// Gives the file at `path`, a temporary file of this process about to replace `replaced`, the
// replaced file's permission bits, and its owner and group as far as the process may give them
// (a process that is not the superuser may give a group it belongs to, and no owner). Changed
// through a descriptor of a file that has its one name and is ours, so nothing put in its place
// (a link to some other file) is changed instead. Setuid, setgid and sticky bits are not passed
// on to new contents.
void keep_access_of(const std::string& replaced, const std::string& path) {
  struct stat old_file;
  if (lstat(replaced.c_str(), &old_file) != 0 || !S_ISREG(old_file.st_mode)) return;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid()) {
    const auto give = [fd](uid_t owner, gid_t group) { return fchown(fd, owner, group) == 0; };
    if (st.st_uid != old_file.st_uid || st.st_gid != old_file.st_gid) {
      // Owner and group; else the group alone; else the process's own stay.
      if (!give(old_file.st_uid, old_file.st_gid) && st.st_gid != old_file.st_gid) {
        give(static_cast<uid_t>(-1), old_file.st_gid);
      }
    }
    fchmod(fd, old_file.st_mode & 0777);
  }
  close(fd);
}

}  // namespace

// The move that never replaces, for a file system whose rename cannot be told not to (NFS,
// older kernels): link() makes the second name only when it is free, then the first goes. Where
// there are no hard links either (FAT, some network shares) the name is tested and then taken,
// which leaves only a file made in the instant between the two unguarded. Not static: the tests
// take this way on file systems that have the other.
Platform::MoveOutcome move_by_link(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());  // the file is whole under `to` whatever becomes of this name
    return Platform::MoveOutcome::moved;
  }
  if (errno == EEXIST) return Platform::MoveOutcome::name_taken;
  if (errno != EPERM && errno != EOPNOTSUPP) return Platform::MoveOutcome::failed;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return Platform::MoveOutcome::name_taken;
  if (errno != ENOENT) return Platform::MoveOutcome::failed;
  return rename(from.c_str(), to.c_str()) == 0 ? Platform::MoveOutcome::moved
                                               : Platform::MoveOutcome::failed;
}

namespace {

Platform::MoveOutcome move_without_replacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Platform::MoveOutcome::moved;
  }
  if (errno == EEXIST) return Platform::MoveOutcome::name_taken;
  // EINVAL: the file system does not know the flag; ENOSYS, EPERM: the kernel, or a sandbox's
  // filter, does not know the call.
  if (errno != EINVAL && errno != ENOSYS && errno != EPERM) return Platform::MoveOutcome::failed;
#endif
  return move_by_link(from, to);
}

// stat() of a regular file; false otherwise, with errno stat's reason, or 0 for something that
// is there but no regular file.
bool stat_regular(const std::string& path, struct stat* st) {
  if (stat(path.c_str(), st) != 0) return false;
  if (S_ISREG(st->st_mode)) return true;
  errno = 0;
  return false;
}

class PosixPlatform final : public Platform {
 public:
  char separator() const override { return '/'; }

  bool list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    while (struct dirent* d = readdir(dir)) {
      const std::string name = d->d_name;
      if (name == "." || name == "..") continue;
      FolderEntry e;
      e.name = name;
      e.hidden = name[0] == '.';
      struct stat st;
      const bool known = stat((folder + name).c_str(), &st) == 0;  // follows links
      e.directory = known && S_ISDIR(st.st_mode);
      e.regular = known && S_ISREG(st.st_mode);
      entries->push_back(std::move(e));
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
  }

  LocalTime local_time() override {
    const std::time_t now = std::time(nullptr);
    struct tm tm_now;
    localtime_r(&now, &tm_now);
    return LocalTime{tm_now.tm_year + 1900, tm_now.tm_mon + 1,
                     tm_now.tm_mday,        tm_now.tm_hour,
                     tm_now.tm_min,         tm_now.tm_sec,
                     static_cast<int>(tm_now.tm_gmtoff / 60)};
  }

  bool is_regular_file(const std::string& path) override {
    struct stat st;
    return stat_regular(path, &st);
  }

  bool regular_file_stamp(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    if (!stat_regular(path, &st)) return false;
    constexpr std::int64_t kNs = 1000000000;
    stamp->device = static_cast<std::uint64_t>(st.st_dev);
    stamp->inode = static_cast<std::uint64_t>(st.st_ino);
    stamp->size = static_cast<std::uint64_t>(st.st_size);
    stamp->modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec;
    stamp->changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec;
    return true;
  }

  bool delete_file(const std::string& path) override {
    const InterruptsHeld held;
    const bool removed = unlink(path.c_str()) == 0;
    forget_temp_file(path);
    return removed;
  }

  bool app_data_folder(std::string* folder) override {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
      base = xdg;
    } else {
      const char* home = std::getenv("HOME");
      if (home == nullptr || home[0] != '/') return false;
      base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!make_folder_path(base)) return false;
    *folder = base;
    return true;
  }

  bool free_disk_space(const std::string& path, std::uint64_t* bytes) override {
    struct statvfs vfs;
    if (statvfs(folder_of(path).c_str(), &vfs) != 0) return false;
    *bytes = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
    return true;
  }

  bool create_unique_file(const std::string& folder, const std::string& name,
                          std::string* path) override {
    install_interrupt_cleanup();
    const InterruptsHeld held;
    for (int n = 0; n < 10000; ++n) {
      const std::string candidate = folder + numbered_name(name, n);
      const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        close(fd);
        *path = candidate;
        remember_temp_file(candidate);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool link_target(const std::string& path, std::string* target) override {
    std::string current = path;
    for (int hops = 0; hops <= 40; ++hops) {  // Linux's own limit of links followed
      struct stat st;
      if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        *target = current;  // a file, or nothing yet: written as it is named
        return true;
      }
      std::vector<char> text(static_cast<std::size_t>(st.st_size) + 256);
      const ssize_t n = readlink(current.c_str(), text.data(), text.size());
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) == text.size()) continue;  // changed meanwhile: read again
      const std::string points_to(text.data(), static_cast<std::size_t>(n));
      const std::size_t slash = current.rfind('/');
      current = points_to[0] == '/' || slash == std::string::npos
                    ? points_to
                    : current.substr(0, slash + 1) + points_to;
    }
    errno = ELOOP;
    return false;
  }

  std::FILE* create_temp_file(const std::string& dest_path, std::string* temp_path) override {
    install_interrupt_cleanup();
    const InterruptsHeld held;
    const std::size_t slash = dest_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : dest_path.substr(0, slash + 1);
    // Not named after the destination: a name near the file system's limit would leave no room.
    std::string pattern = folder + kTempFilePrefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;  // with mkostemp's errno
    // Honour the umask the way fopen would for a new file (mkstemp creates 0600).
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
      const int why = errno;
      close(fd);
      unlink(buf.data());
      errno = why;
      return nullptr;
    }
    *temp_path = buf.data();
    remember_temp_file(*temp_path);
    return f;
  }

  bool flush_to_disk(std::FILE* file) override {
    if (std::fflush(file) != 0) return false;
    int result;
    do {
      result = fdatasync(fileno(file));
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }

  // The rename itself lives in the folder: without its flush a power cut may forget it.
  bool replace_file(const std::string& from, const std::string& to) override {
    keep_access_of(to, from);
    {
      const InterruptsHeld held;
      if (rename(from.c_str(), to.c_str()) != 0) return false;
      forget_temp_file(from);
    }
    flush_folder_entry(to);
    return true;
  }

  MoveOutcome move_file_if_absent(const std::string& from, const std::string& to) override {
    MoveOutcome outcome;
    {
      const InterruptsHeld held;
      outcome = move_without_replacing(from, to);
      if (outcome == MoveOutcome::moved) forget_temp_file(from);
    }
    if (outcome == MoveOutcome::moved) flush_folder_entry(to);
    return outcome;
  }

  void remember_temp_file(const std::string& path) override {
    install_interrupt_cleanup();
    temp_files.add(path);
  }

  void forget_temp_file(const std::string& path) override { temp_files.remove(path); }
};

}  // namespace

Platform& real_platform() {
  static PosixPlatform instance;
  return instance;
}

void keep_running_when_output_closes() {
  // SIGPIPE's default would end the process with a temporary PDF beside its destination and an
  // old-style JPEG copy in the application-data folder; ignored, the write fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);
}

void keep_interrupts_from_this_thread() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void set_interruption_notice(std::string_view line) {
  install_interrupt_cleanup();
  const InterruptsHeld held;
  interruption_notice.set(line);
}

namespace {

// The CPU quota of the control group at `folder` and of every group above it, in whole
// processors rounded up; 0 when none sets one.
unsigned cgroup_quota_processors(std::string folder) {
  unsigned fewest = 0;
  for (;;) {
    std::FILE* file = std::fopen((folder + "/cpu.max").c_str(), "r");
    if (file != nullptr) {
      char quota[32] = {};
      unsigned long long period = 0;
      if (std::fscanf(file, "%31s %llu", quota, &period) == 2 && period > 0 &&
          std::strcmp(quota, "max") != 0) {
        const unsigned long long q = std::strtoull(quota, nullptr, 10);
        const auto processors = static_cast<unsigned>(std::max(1ULL, (q + period - 1) / period));
        fewest = fewest == 0 ? processors : std::min(fewest, processors);
      }
      std::fclose(file);
    }
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder.size() <= std::strlen("/sys/fs/cgroup")) break;
    folder.erase(slash);
  }
  return fewest;
}

// The folder of this process's cgroup v2 group, from /proc/self/cgroup ("0::/path"); "" when
// there is none.
std::string own_cgroup_folder() {
  std::FILE* file = std::fopen("/proc/self/cgroup", "r");
  if (file == nullptr) return "";
  char line[4096];
  std::string folder;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "0::", 3) != 0) continue;
    std::string path(line + 3);
    while (!path.empty() && (path.back() == '\n' || path.back() == '/')) path.pop_back();
    folder = "/sys/fs/cgroup" + path;
    break;
  }
  std::fclose(file);
  return folder;
}

}  // namespace

unsigned usable_processors() {
  unsigned count = std::max(1u, std::thread::hardware_concurrency());
#if defined(__linux__)
  // Affinity masks may span more processors than a cpu_set_t holds.
  for (std::size_t cpus = 1024; cpus <= 1024 * 1024; cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const int got = sched_getaffinity(0, size, set);
    if (got == 0) count = std::max(1, CPU_COUNT_S(size, set));
    CPU_FREE(set);
    if (got == 0 || errno != EINVAL) break;
  }
  const std::string folder = own_cgroup_folder();
  const unsigned quota = folder.empty() ? 0 : cgroup_quota_processors(folder);
  if (quota > 0) count = std::min(count, quota);
#endif
  return count;
}

void fill_random(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = getrandom(out + done, size - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == size) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  fill_mixed_bytes((static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                       static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(getpid()) << 40),
                   out + done, size - done);
}

void reuse_page_buffers() {
#if defined(__GLIBC__)
  // glibc serves large blocks by mapping fresh memory and trims the heap top as soon as more
  // than a little is free: with pages of many megabytes, every page's buffers were new mappings
  // whose faulting-in cost more than decoding the page. Blocks up to 32 MB (an A4 300-dpi RGB
  // page is 26 MB) now come from the heap, and up to 256 MB of free heap is kept for reuse.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void write_console(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

std::FILE* open_file(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

::tiff* open_tiff(const std::string& path, const char* mode) {
  return TIFFOpen(path.c_str(), mode);
}

std::filesystem::path file_system_path(const std::string& path) {
  return std::filesystem::path(path);
}

bool ReadOnlyFile::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

void ReadOnlyFile::close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
  size_ = 0;
}

std::int64_t ReadOnlyFile::read_some(std::uint64_t offset, std::uint8_t* out,
                                     std::size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(handle_), out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// O_RDWR, as fopen's "a+" and "w+" open: a FIFO given as the file is opened without waiting
// for a reader.
bool AppendFile::open(const std::string& path, bool empty_first) {
  close();
  const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (empty_first ? O_TRUNC : 0);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

void AppendFile::close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

bool AppendFile::append(std::string_view text) {
  if (handle_ == kClosed) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(static_cast<int>(handle_), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void* map_memory(std::size_t size) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = start + size + kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* at = reinterpret_cast<void*>(aligned);
  // Only a hint: without huge pages the block is mapped page by page, as malloc's would be.
  madvise(at, size, MADV_HUGEPAGE);
  return at;
}

void unmap_memory(void* at, std::size_t size) noexcept { munmap(at, size); }

}  // namespace tessconv::platform
