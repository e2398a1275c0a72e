/*
 * Chooses between an installed test platform and the build's real one, and reads whole ranges from
 * a ReadOnlyFile.
 */
#include "platform/platform.h"

namespace tessconv::platform {

Platform& real_platform();  // the build's own implementation (platform_posix.cc or platform_win32.cc)

namespace {
// Null means current() falls back to real_platform().
Platform* installed = nullptr;
}

Platform& current() { return installed != nullptr ? *installed : real_platform(); }

void set_current(Platform* platform) { installed = platform; }

// Repeats read_some until `size` bytes arrive or the file ends. For example, reads of 4096, 4096,
// 1000 and then 0 return 9192. A -1 discards what was already read.
std::int64_t ReadOnlyFile::read_at(std::uint64_t offset, void* out, std::size_t size) const {
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t n = read_some(offset + got, bytes + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace tessconv::platform
