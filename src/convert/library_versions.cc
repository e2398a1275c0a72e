#include "convert/library_versions.h"

#include <cstdio>
#include <string_view>

#include <jpeglib.h>
#include <jerror.h>
#include <libdeflate.h>
#include <tiffio.h>
#include <zlib.h>

#include "pdf/security_handler.h"

namespace tessconv {
namespace {

#define TESSCONV_TEXT_OF(x) #x
#define TESSCONV_TEXT(x) TESSCONV_TEXT_OF(x)

// The first word after `marker` in `text` ("4.5.0" after "Version " in libtiff's
// "LIBTIFF, Version 4.5.0\nCopyright ..."); the first word of `text` when `marker` is "".
std::string word_after(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::string(text.substr(0, text.find('\n')));
  text.remove_prefix(at + marker.size());
  return std::string(text.substr(0, text.find_first_of(" \n")));
}

// libjpeg's version as its message table gives it ("6b" for the 6.2 interface).
std::string libjpeg_version() {
  jpeg_error_mgr errors;
  jpeg_std_error(&errors);
  if (errors.jpeg_message_table == nullptr || JMSG_VERSION > errors.last_jpeg_message) return "";
  return word_after(errors.jpeg_message_table[JMSG_VERSION], "");
}

}  // namespace

std::vector<LibraryVersion> library_versions() {
  std::vector<LibraryVersion> versions;
  versions.push_back({"libtiff", word_after(TIFFGetVersion(), "Version ")});
#ifdef LIBJPEG_TURBO_VERSION
  versions.push_back({"libjpeg-turbo", std::string(TESSCONV_TEXT(LIBJPEG_TURBO_VERSION)) +
                                           " (libjpeg " + libjpeg_version() + ")"});
#else
  versions.push_back({"libjpeg", libjpeg_version()});
#endif
  versions.push_back({"libdeflate", LIBDEFLATE_VERSION_STRING});
  versions.push_back({"zlib", zlibVersion()});
  versions.push_back({"nettle", pdfw::nettle_version()});
  return versions;
}

}  // namespace tessconv
