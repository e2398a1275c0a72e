/*
 * Answers folder listings, application-data folder and free space from the test's public fields,
 * and forwards the remaining file operations to the real platform. It records each delete and each
 * finishing call under a mutex, since worker threads make them. Fields can make deletes or flushes
 * fail, and a hook runs just before each move. Construction installs the fake as the current
 * platform, and destruction restores the real one.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cerrno>

namespace tessconv::platform {

Platform& real_platform();

// real_ is bound before set_current, so forwarding never reaches the fake itself.
FakePlatform::FakePlatform() : real_(real_platform()) { set_current(this); }

FakePlatform::~FakePlatform() { set_current(nullptr); }

// A configured folder is returned sorted by name in byte order, as on POSIX. A folder that is not
// configured is listed from the disk, or fails with ENOENT as a missing folder would.
bool FakePlatform::list_folder(const std::string& folder, std::vector<FolderEntry>* entries) {
  const auto it = folders.find(folder);
  if (it == folders.end()) {
    if (list_real_folders) return real_.list_folder(folder, entries);
    errno = ENOENT;
    return false;
  }
  *entries = it->second;
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// The path is recorded even when fail_deletes makes the call fail without touching the disk.
bool FakePlatform::delete_file(const std::string& path) {
  {
    const std::lock_guard<std::mutex> lock(records_);
    deleted.push_back(path);
  }
  if (fail_deletes) return false;
  return real_.delete_file(path);
}

bool FakePlatform::app_data_folder(std::string* folder) {
  if (!app_data) return false;
  *folder = *app_data;
  return true;
}

bool FakePlatform::free_disk_space(const std::string& path, std::uint64_t* bytes) {
  if (!free_bytes) return real_.free_disk_space(path, bytes);
  *bytes = *free_bytes;
  return true;
}

bool FakePlatform::create_unique_file(const std::string& folder, const std::string& name,
                                      std::string* path) {
  return real_.create_unique_file(folder, name, path);
}

std::FILE* FakePlatform::create_temp_file(const std::string& dest_path, std::string* temp_path) {
  return real_.create_temp_file(dest_path, temp_path);
}

bool FakePlatform::flush_to_disk(std::FILE* file) {
  {
    const std::lock_guard<std::mutex> lock(records_);
    finishing_calls.push_back("flush_to_disk");
  }
  // stdio's buffers are still flushed, but the real sync is skipped, and errno carries the
  // requested code.
  if (fail_flush_with != 0) {
    std::fflush(file);
    errno = fail_flush_with;
    return false;
  }
  return real_.flush_to_disk(file);
}

bool FakePlatform::replace_file(const std::string& from, const std::string& to) {
  {
    const std::lock_guard<std::mutex> lock(records_);
    finishing_calls.push_back("replace_file " + to);
  }
  // Runs after the call is recorded and before the real move, so a test can create the destination
  // and reach MoveOutcome::name_taken.
  if (before_move) before_move(to);
  return real_.replace_file(from, to);
}

Platform::MoveOutcome FakePlatform::move_file_if_absent(const std::string& from,
                                                        const std::string& to) {
  {
    const std::lock_guard<std::mutex> lock(records_);
    finishing_calls.push_back("move_file_if_absent " + to);
  }
  if (before_move) before_move(to);
  return real_.move_file_if_absent(from, to);
}

void FakePlatform::remember_temp_file(const std::string& path) { real_.remember_temp_file(path); }

void FakePlatform::forget_temp_file(const std::string& path) { real_.forget_temp_file(path); }

}  // namespace tessconv::platform
