// Decoded samples in the layout of a PDF image's data: rows of width * channels samples of
// `bits` each, packed from the most significant bit, every row starting on a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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

struct SampleRaster {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 1;
  int bits = 8;  // 1, 2, 4 or 8
  ScratchBytes samples;

  std::size_t row_bytes() const {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) *
                static_cast<std::size_t>(bits) +
            7) /
           8;
  }
};

}  // namespace tessconv::pdfw
