// Byte buffers that are filled right after they grow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/large_buffers.h"

namespace tessconv::pdfw {

// A byte vector whose growth leaves the new bytes unset: for buffers that are written right
// after they grow (zeroing megabytes first would cost as much as filling them).
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  explicit UninitializedAllocator(const UninitializedAllocator<U>&) {}
  // Large buffers come from the reused blocks of large_buffers.h.
  static constexpr bool is_large(std::size_t n) { return n > kLargeBufferBytes / sizeof(T); }
  T* allocate(std::size_t n) {
    if (is_large(n)) {
      if (n > std::allocator_traits<std::allocator<T>>::max_size(*this)) throw std::bad_array_new_length();
      return static_cast<T*>(take_large_buffer(n * sizeof(T)));
    }
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (is_large(n)) {
      give_back_large_buffer(p, n * sizeof(T));
      return;
    }
    std::allocator<T>::deallocate(p, n);
  }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using ScratchBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

inline bool operator==(const ScratchBytes& a, const std::vector<std::uint8_t>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace tessconv::pdfw
