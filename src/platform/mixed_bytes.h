#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tessconv::platform {

// Fills `out` with `size` bytes mixed from `seed` (the system's clock and process id) and a count
// of the calls: the fallback for when the system's random source fails, bytes that still differ
// between files and runs.
inline void fill_mixed_bytes(std::uint64_t seed, unsigned char* out, std::size_t size) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t state = seed ^ (counter++ << 20);
  for (std::size_t done = 0; done < size; ++done) {
    // splitmix64 steps: every byte depends on all of the state.
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    out[done] = static_cast<unsigned char>(z ^ (z >> 31));
  }
}

}  // namespace tessconv::platform
