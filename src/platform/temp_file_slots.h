#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tessconv::platform {

// The temporary files to remove when the process is interrupted, in fixed storage so that the
// code removing them then touches no allocator: a slot holds a NUL-terminated path, or is free.
// `Char` is the character type of the system's file names. Threads add and remove paths at
// once (each worker has a document and perhaps a copy of a source open): a slot is claimed
// before its path is written, and handed to the remover only once the path is whole. The
// storage is static and zero: pages of slots never used are never touched.
template <typename Char>
class TempFileSlots {
 public:
  static constexpr int kSlots = 1024;
  static constexpr std::size_t kPathMax = 4096;

  // Keeps `path`; one too long for a slot, or beyond the slots, is not kept.
  void add(std::basic_string_view<Char> path) {
    if (path.size() >= kPathMax) return;
    for (int i = 0; i < kSlots; ++i) {
      int expected = kFree;
      if (state_[i].load() == kFree && state_[i].compare_exchange_strong(expected, kClaimed)) {
        std::memcpy(paths_[i], path.data(), path.size() * sizeof(Char));
        paths_[i][path.size()] = Char{};
        state_[i].store(kHeld);
        return;
      }
    }
  }

  void remove(std::basic_string_view<Char> path) {
    for (int i = 0; i < kSlots; ++i) {
      if (state_[i].load() == kHeld && path == paths_[i]) {
        state_[i].store(kFree);
        return;
      }
    }
  }

  // True while some path is kept.
  bool any() const {
    for (int i = 0; i < kSlots; ++i) {
      if (state_[i].load() == kHeld) return true;
    }
    return false;
  }

  // Calls `remove_file` with every path kept: safe in a signal handler when it is.
  template <typename RemoveFile>
  void remove_all(RemoveFile remove_file) const {
    for (int i = 0; i < kSlots; ++i) {
      if (state_[i].load() == kHeld) remove_file(paths_[i]);
    }
  }

 private:
  enum : int { kFree, kClaimed, kHeld };
  Char paths_[kSlots][kPathMax];
  std::atomic<int> state_[kSlots];
};

}  // namespace tessconv::platform
