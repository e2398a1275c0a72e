#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tessconv::platform {

// The line an interruption writes to standard error (set_interruption_notice), in fixed storage
// so that the code writing it then touches no allocator. Changed only while interruptions are
// held back, so the handler sees one line or the next, never a mix.
class InterruptionNotice {
 public:
  static constexpr std::size_t kMax = 4095;

  // Keeps `line`, cut to kMax bytes; a cut line still ends in "\n".
  void set(std::string_view line) {
    const std::size_t n = std::min(line.size(), kMax);
    std::memcpy(text_, line.data(), n);
    if (n < line.size()) text_[n - 1] = '\n';
    size_.store(n);
  }

  std::string_view text() const { return std::string_view(text_, size_.load()); }

 private:
  char text_[kMax];
  std::atomic<std::size_t> size_{0};
};

}  // namespace tessconv::platform
