#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tessconv::platform {

// The temporary files to remove when the process is interrupted, in fixed storage so that the
// code removing them then touches no allocator: a slot holds a NUL-terminated path, or is free.
// `Char` is the character type of the system's file names.
template <typename Char>
class TempFileSlots {
 public:
  static constexpr int kSlots = 16;
  static constexpr std::size_t kPathMax = 4096;

  // Keeps `path`; one too long for a slot, or beyond the slots, is not kept.
  void add(std::basic_string_view<Char> path) {
    if (path.size() >= kPathMax) return;
    for (int i = 0; i < kSlots; ++i) {
      if (!used_[i].load()) {
        std::memcpy(paths_[i], path.data(), path.size() * sizeof(Char));
        paths_[i][path.size()] = Char{};
        used_[i].store(true);
        return;
      }
    }
  }

  void remove(std::basic_string_view<Char> path) {
    for (int i = 0; i < kSlots; ++i) {
      if (used_[i].load() && path == paths_[i]) {
        used_[i].store(false);
        return;
      }
    }
  }

  // True while some path is kept.
  bool any() const {
    for (int i = 0; i < kSlots; ++i) {
      if (used_[i].load()) return true;
    }
    return false;
  }

  // Calls `remove_file` with every path kept: safe in a signal handler when it is.
  template <typename RemoveFile>
  void remove_all(RemoveFile remove_file) const {
    for (int i = 0; i < kSlots; ++i) {
      if (used_[i].load()) remove_file(paths_[i]);
    }
  }

 private:
  Char paths_[kSlots][kPathMax];
  std::atomic<bool> used_[kSlots];
};

}  // namespace tessconv::platform
