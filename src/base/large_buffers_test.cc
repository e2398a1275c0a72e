#include "base/large_buffers.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "base/scratch_bytes.h"

namespace tessconv::pdfw {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReused = false;  // buffers come from operator new, for the sanitizer's checks
#else
constexpr bool kReused = true;
#endif

constexpr std::size_t kMB = std::size_t{1} << 20;

TEST(LargeBuffers, AGivenBackBufferServesTheNextRequestItHolds) {
  if (!kReused) GTEST_SKIP() << "not reused under AddressSanitizer";
  void* first = take_large_buffer(3 * kMB);
  std::memset(first, 1, 3 * kMB);
  give_back_large_buffer(first, 3 * kMB);
  void* again = take_large_buffer(3 * kMB + 1000);  // the same 4 MB block holds it
  EXPECT_EQ(again, first);
  give_back_large_buffer(again, 3 * kMB + 1000);
}

TEST(LargeBuffers, AKeptBufferTooSmallForARequestIsNotHandedOut) {
  void* small = take_large_buffer(3 * kMB);
  give_back_large_buffer(small, 3 * kMB);
  const std::size_t size = 9 * kMB;
  auto* large = static_cast<std::uint8_t*>(take_large_buffer(size));
  EXPECT_NE(static_cast<void*>(large), small);
  std::memset(large, 0xA5, size);  // every byte of it is there
  EXPECT_EQ(large[size - 1], 0xA5);
  give_back_large_buffer(large, size);
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Pages of changing sizes, with more buffers alive at once than are kept: whatever is taken and
// given back, the memory held stays what the buffers in use and the kept ones need.
TEST(LargeBuffers, MemoryHeldStaysBoundedWhateverTheSizes) {
  if (!kReused) GTEST_SKIP() << "the sanitizer's allocator holds freed memory back";
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> megabytes(1, 12);
  const std::size_t before = resident_bytes();
  for (int page = 0; page < 60; ++page) {
    std::vector<std::pair<void*, std::size_t>> alive;
    for (int b = 0; b < 8; ++b) {
      const std::size_t size = megabytes(random) * kMB - 4096 * megabytes(random);
      void* buffer = take_large_buffer(size);
      std::memset(buffer, 0x5A, size);
      alive.emplace_back(buffer, size);
    }
    for (const auto& [buffer, size] : alive) give_back_large_buffer(buffer, size);
  }
  // At most 8 buffers in use and 6 kept, of at most 12 MB each (and the blocks' rounding).
  EXPECT_LT(resident_bytes(), before + 14 * 14 * kMB);
}

// Two threads taking and giving back buffers of several sizes at once, as this thread and the
// helper do: no buffer is ever handed to both.
TEST(LargeBuffers, BuffersInUseAtOnceNeverOverlap) {
  const auto work = [](std::uint8_t mark, bool* clean) {
    *clean = true;
    for (int round = 0; round < 200; ++round) {
      const std::size_t size = (kMB / 2) * static_cast<std::size_t>(1 + (round * 7 + mark) % 9);
      auto* buffer = static_cast<std::uint8_t*>(take_large_buffer(size));
      std::memset(buffer, mark, size);
      std::this_thread::yield();
      for (std::size_t i = 0; i < size; i += 4093) {
        if (buffer[i] != mark) *clean = false;
      }
      if (buffer[size - 1] != mark) *clean = false;
      give_back_large_buffer(buffer, size);
    }
  };
  bool clean_a = false;
  bool clean_b = false;
  std::thread other(work, std::uint8_t{0x11}, &clean_b);
  work(0x77, &clean_a);
  other.join();
  EXPECT_TRUE(clean_a);
  EXPECT_TRUE(clean_b);
}

// A byte vector moves between malloc's memory and the large buffers as it grows and shrinks
// across the threshold, its bytes with it.
TEST(LargeBuffers, ScratchBytesKeepTheirBytesAcrossTheThreshold) {
  ScratchBytes bytes;
  const auto fill = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  };
  const auto holds = [&](std::size_t to) {
    for (std::size_t i = 0; i < to; ++i) {
      if (bytes[i] != static_cast<std::uint8_t>(i * 131 + 7)) return false;
    }
    return true;
  };
  bytes.resize(kLargeBufferBytes / 2);
  fill(0, bytes.size());
  for (const std::size_t size : {kLargeBufferBytes + 1, 5 * kMB, 11 * kMB}) {
    const std::size_t before = bytes.size();
    bytes.resize(size);
    fill(before, size);
    ASSERT_TRUE(holds(size)) << size;
  }
  bytes.resize(kLargeBufferBytes / 4);
  bytes.shrink_to_fit();
  EXPECT_TRUE(holds(bytes.size()));
  ScratchBytes copy = bytes;
  EXPECT_EQ(copy.size(), kLargeBufferBytes / 4);
}

}  // namespace
}  // namespace tessconv::pdfw
