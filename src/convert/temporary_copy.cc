#include "convert/temporary_copy.h"

#include <utility>

namespace tessconv {

std::optional<TemporaryCopy> TemporaryCopy::create(platform::Platform& os,
                                                   const std::string& folder,
                                                   const std::string& name) {
  std::string path;
  if (!os.create_unique_file(folder, name, &path)) return std::nullopt;
  // A run interrupted while the copy exists removes it on its way out.
  os.remember_temp_file(path);
  return TemporaryCopy(os, std::move(path));
}

TemporaryCopy::TemporaryCopy(TemporaryCopy&& other) noexcept
    : os_(other.os_), path_(std::exchange(other.path_, std::string())) {}

void TemporaryCopy::remove() {
  if (path_.empty()) return;
  os_->delete_file(path_);
  os_->forget_temp_file(path_);
  path_.clear();
}

}  // namespace tessconv
