// Test helpers for TIFF page extraction: TIFF files assembled byte by byte (for what libtiff
// will not write: missing tags, inconsistent tags, IFDs ahead of their data), pages decoded
// through libtiff's RGBA interface, and the reports the copier makes through libtiff.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace tessconv::test {

// What a copier test works on: a source and a copy path in a fresh temporary folder. Test
// fixtures derive from it beside testing::Test.
class CopyFiles {
 protected:
  TempDir dir_;
  std::string source_ = dir_.file("source.tif");
  std::string copy_ = dir_.file("copy.tif");
};

// One IFD entry of a classic little-endian TIFF; `bytes` holds the value(s) as stored.
struct RawTag {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::vector<std::uint8_t> bytes;
};

RawTag raw_short(std::uint16_t tag, const std::vector<std::uint16_t>& values);
RawTag raw_long(std::uint16_t tag, const std::vector<std::uint32_t>& values);
RawTag raw_rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
// `text` as stored, NULs included; a final NUL is added when missing.
RawTag raw_ascii(std::uint16_t tag, const std::string& text);

struct RawPage {
  std::vector<RawTag> tags;                      // without the offsets and byte counts
  std::vector<std::vector<std::uint8_t>> chunks;  // strips, or tiles when `tiled`
  bool tiled = false;
};

// A classic little-endian TIFF: the header, then every IFD with its values, then all strip and
// tile data in page order (so cutting the file short cuts pixel data, never a directory). The
// offsets and byte counts tags are added from `chunks`; entries are sorted by tag.
std::string raw_tiff(const std::vector<RawPage>& pages);

// Page `index` (0-based) through TIFFReadRGBAImage (orientation applied the same way for any
// file). False when libtiff cannot decode it.
bool decode_rgba_page(const std::string& path, int index, std::vector<std::uint32_t>* pixels,
                      std::uint32_t* width = nullptr, std::uint32_t* height = nullptr);

// The directories chained in the file, each counted whether libtiff can read it as a page or
// not; -1 when the file cannot be opened.
int tiff_directory_count(const std::string& path);

// One 16-bit tag of page `index`, read with TIFFGetFieldDefaulted; -1 when unreadable.
int page_tag_u16(const std::string& path, int index, std::uint32_t tag);

// Collects the texts libtiff's error and warning functions receive (through its extended
// handlers, which the converter leaves alone) while the object lives.
class LibtiffReports {
 public:
  LibtiffReports();
  ~LibtiffReports();
  LibtiffReports(const LibtiffReports&) = delete;
  LibtiffReports& operator=(const LibtiffReports&) = delete;

  // "module: message" per report.
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  bool has_error(const std::string& text) const;

  // Called by the handlers.
  void add_error(std::string text) { errors_.push_back(std::move(text)); }
  void add_warning(std::string text) { warnings_.push_back(std::move(text)); }

 private:
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
};

}  // namespace tessconv::test
