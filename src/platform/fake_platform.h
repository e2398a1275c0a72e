// A platform for tests: folder listings, local time, application-data folder and free space
// are whatever the test says; file operations go to the real file system unless told to fail.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/platform.h"

namespace tessconv::platform {

class FakePlatform : public Platform {
 public:
  // Installs itself as the current platform for its lifetime.
  FakePlatform();
  ~FakePlatform() override;

  std::map<std::string, std::vector<FolderEntry>> folders;  // folder path -> entries
  bool list_real_folders = false;  // when a folder is not in `folders`, list the real one
  LocalTime time{2026, 1, 2, 3, 4, 5};
  std::optional<std::string> app_data;  // nullopt: no application-data folder
  std::optional<std::uint64_t> free_bytes;
  bool fail_deletes = false;
  int fail_flush_with = 0;  // an errno: flush_to_disk fails with it (after flushing) when set
  std::vector<std::string> deleted;  // every path delete_file was asked for
  // Every call that finishes a file, in order: "flush_to_disk", "replace_file <to>" and
  // "move_file_if_absent <to>".
  std::vector<std::string> finishing_calls;
  // Called with the destination just before a finished file is moved onto it: another process
  // that makes a file of that name in the meantime.
  std::function<void(const std::string& to)> before_move;

  char separator() const override { return '/'; }
  bool list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override;
  LocalTime local_time() override { return time; }
  bool is_regular_file(const std::string& path) override { return real_.is_regular_file(path); }
  bool regular_file_stamp(const std::string& path, FileStamp* stamp) override {
    return real_.regular_file_stamp(path, stamp);
  }
  bool delete_file(const std::string& path) override;
  bool app_data_folder(std::string* folder) override;
  bool free_disk_space(const std::string& path, std::uint64_t* bytes) override;
  bool create_unique_file(const std::string& folder, const std::string& name,
                          std::string* path) override;
  bool link_target(const std::string& path, std::string* target) override {
    return real_.link_target(path, target);
  }
  std::FILE* create_temp_file(const std::string& dest_path, std::string* temp_path) override;
  bool flush_to_disk(std::FILE* file) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  MoveOutcome move_file_if_absent(const std::string& from, const std::string& to) override;
  void remember_temp_file(const std::string& path) override;
  void forget_temp_file(const std::string& path) override;

 private:
  Platform& real_;
  // The records above are kept by whichever worker thread makes the call.
  std::mutex records_;
};

}  // namespace tessconv::platform
