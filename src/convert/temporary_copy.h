// The temporary file that holds the PackBits copy of an old-style JPEG source while its pages
// are added. The object owns the file: it is removed when the object goes, whether the pages
// are in, the copy was refused, or the document failed on the way. While it exists it stays
// registered with the platform's clean-up, which removes it should the run be interrupted.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace tessconv {

class TemporaryCopy {
 public:
  // Creates a new, empty file named `name` (or a free variant of it) in `folder` (which ends in
  // the separator). The file is created exclusively: a file already there under that name is
  // never opened, replaced or removed. nullopt when no file could be created.
  static std::optional<TemporaryCopy> create(platform::Platform& os, const std::string& folder,
                                             const std::string& name);

  TemporaryCopy(TemporaryCopy&& other) noexcept;
  TemporaryCopy& operator=(TemporaryCopy&&) = delete;
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  ~TemporaryCopy() { remove(); }

  const std::string& path() const { return path_; }
  // Removes the file now (once; later calls do nothing).
  void remove();

 private:
  TemporaryCopy(platform::Platform& os, std::string path) : os_(&os), path_(std::move(path)) {}

  platform::Platform* os_;
  std::string path_;  // empty once removed
};

}  // namespace tessconv
