// The libraries the converter is built with, and the version each reports: what --version
// prints, and what a report of a fault needs.
#pragma once

#include <string>
#include <vector>

namespace tessconv {

struct LibraryVersion {
  std::string name;     // "libtiff"
  std::string version;  // "4.5.0"
};

// libtiff, libjpeg, libdeflate, zlib and nettle, in that order. Where a library reports its
// version at run time (libtiff, zlib, nettle, libjpeg's own version), that is what is given;
// libdeflate and libjpeg-turbo tell theirs only in their headers, which are the linked
// library's own in a static build.
std::vector<LibraryVersion> library_versions();

}  // namespace tessconv
