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

// The largest page the copier copies: the bytes of its samples, width x length x samples per
// pixel x bits per sample / 8. A page is copied row by row or strip by strip, so no buffer need
// hold it, but a small hostile file can claim a page of any size (strips that all point at one
// block of compressed zeros) and keep the copier decoding and writing for hours. A page above
// the limit is not copied, which ends the copy there as any page that cannot be copied does;
// the page loader refuses such pages as well. 1 GiB holds an A3 sheet at 1200 dpi in RGB.
inline constexpr std::uint64_t kMaxCopiedPageBytes = std::uint64_t{1} << 30;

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
