#pragma once

#include <string>

namespace tessconv::platform {

// The name tried `n`-th for a new file called `name` when the ones before are taken: the name
// itself, then "scan-1.tif", "scan-2.tif", ... (the number goes before the extension; a name
// starting with its only dot, as ".profile", counts as having none).
inline std::string numbered_name(const std::string& name, int n) {
  if (n == 0) return name;
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string ext = has_extension ? name.substr(dot) : "";
  return stem + "-" + std::to_string(n) + ext;
}

}  // namespace tessconv::platform
