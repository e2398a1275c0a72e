// Memory for large byte buffers: a page's strips, its samples, its compressed stream.
//
// Every page needs buffers of about the same sizes, and a new mapping costs a page fault per
// 4 KB the first time it is written (on some virtual machines 10 us each: more than a page's
// pass-through). So large buffers are mapped in 2 MB-aligned blocks the kernel may back with huge
// pages, and a few blocks given back are kept for the next page instead of being unmapped.
#pragma once

#include <cstddef>

namespace tessconv::pdfw {

// From this size on, buffers come from here rather than from malloc.
inline constexpr std::size_t kLargeBufferBytes = 256 * 1024;

// Memory for at least `bytes` bytes, unset; throws std::bad_alloc when there is none.
void* take_large_buffer(std::size_t bytes);
// Gives back what take_large_buffer(bytes) returned, with the same `bytes`.
void give_back_large_buffer(void* buffer, std::size_t bytes) noexcept;

}  // namespace tessconv::pdfw
