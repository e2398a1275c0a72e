// Buffers of the copy routines: zero-filled, sized by values a file claims, so every size is
// checked for overflow and kept within what a 32-bit signed size holds before anything is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>

namespace tessconv {

// The largest buffer a routine allocates (and the largest page buffer).
inline constexpr std::size_t kMaxCopyBuffer = std::numeric_limits<std::int32_t>::max();

// a * b, or false when the product overflows.
inline bool multiply_size(std::size_t a, std::size_t b, std::size_t* product) {
  return !__builtin_mul_overflow(a, b, product);
}

// A zero-filled byte buffer (zeroed, so that nothing unwritten ever reaches a copy).
class CopyBuffer {
 public:
  // False when `size` is 0, larger than kMaxCopyBuffer, or cannot be allocated.
  bool allocate(std::size_t size) {
    data_.reset();
    size_ = 0;
    if (size == 0 || size > kMaxCopyBuffer) return false;
    data_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!data_) return false;
    size_ = size;
    return true;
  }
  std::uint8_t* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> span() { return {data_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace tessconv
