#include "base/large_buffers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "platform/platform.h"

// Under AddressSanitizer the buffers come from operator new, so that it sees every byte past
// their end.
#if defined(__SANITIZE_ADDRESS__)
#define TESSCONV_PLAIN_LARGE_BUFFERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSCONV_PLAIN_LARGE_BUFFERS 1
#endif
#endif

namespace tessconv::pdfw {

#if defined(TESSCONV_PLAIN_LARGE_BUFFERS)

void* take_large_buffer(std::size_t bytes) { return ::operator new(bytes); }
void give_back_large_buffer(void* buffer, std::size_t) noexcept { ::operator delete(buffer); }

#else

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks kept for reuse: a page has at most a few large buffers alive at once (its strips, its
// samples, their compressed stream, a soft mask), and each pool thread one or two more.
constexpr std::size_t kKeptBlocks = 6;

std::size_t block_size(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kHugePage) throw std::bad_alloc();
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

struct Block {
  void* at;
  std::size_t size;
};

class Pool {
 public:
  Pool() { kept_.reserve(kKeptBlocks); }

  void* take(std::size_t size) {
    Block found{nullptr, 0};
    {
      // The smallest kept block that is large enough.
      std::lock_guard<std::mutex> lock(mutex_);
      auto best = kept_.end();
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->size >= size && (best == kept_.end() || it->size < best->size)) best = it;
      }
      if (best != kept_.end()) {
        found = *best;
        kept_.erase(best);
      }
    }
    if (found.at == nullptr) return map_block(size);
    // Cut to the size asked for: a block is given back with the size it was taken with, and
    // unmapped whole.
    if (found.size > size) {
      platform::unmap_memory(static_cast<char*>(found.at) + size, found.size - size);
    }
    return found.at;
  }

  void give_back(void* at, std::size_t size) noexcept {
    Block unmap{at, size};
    {
      // Kept unless all places are taken by larger blocks; then the smallest goes.
      std::lock_guard<std::mutex> lock(mutex_);
      if (kept_.size() < kKeptBlocks) {
        kept_.push_back(unmap);
        return;
      }
      auto smallest = std::min_element(kept_.begin(), kept_.end(), [](const Block& a, const Block& b) {
        return a.size < b.size;
      });
      if (smallest->size < size) std::swap(*smallest, unmap);
    }
    platform::unmap_memory(unmap.at, unmap.size);
  }

 private:
  // A fresh mapping of `size` bytes (a multiple of kHugePage), at a kHugePage boundary where
  // the system allows huge pages.
  static void* map_block(std::size_t size) {
    void* at = platform::map_memory(size);
    if (at == nullptr) throw std::bad_alloc();
    return at;
  }

  std::mutex mutex_;
  std::vector<Block> kept_;
};

Pool& pool() {
  static Pool* const instance = new Pool;  // never destroyed: buffers may come back during exit
  return *instance;
}

}  // namespace

void* take_large_buffer(std::size_t bytes) { return pool().take(block_size(bytes)); }
void give_back_large_buffer(void* buffer, std::size_t bytes) noexcept {
  pool().give_back(buffer, block_size(bytes));
}

#endif

}  // namespace tessconv::pdfw
