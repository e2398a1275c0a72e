/*
 * Assembles little-endian TIFF files byte by byte from RawTag and RawPage records, outside
 * libtiff's writer, so tests can set any tag to any value. It also reads pages back through
 * libtiff as RGBA pixels, counts directories, reads a 16-bit tag, and gathers libtiff's error and
 * warning messages into a LibtiffReports object. The message handlers are process-wide: the
 * constructor installs them and points a file-level pointer at itself, and the destructor removes
 * both.
 */
#include "support/tiffcopy_fixture.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace tessconv::test {
namespace {

// Low byte first, matching the "II" byte order in the header.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Set by the LibtiffReports constructor and cleared by its destructor; while it is null, messages
// are dropped.
LibtiffReports* active_reports = nullptr;

std::string format_report(const char* module, const char* fmt, va_list ap) {
  char text[2048];
  // vsnprintf cuts messages to the buffer's 2047 characters.
  std::vsnprintf(text, sizeof text, fmt, ap);
  return std::string(module != nullptr ? module : "") + ": " + text;
}

void collect_error(thandle_t, const char* module, const char* fmt, va_list ap) {
  if (active_reports != nullptr) {
    active_reports->add_error(format_report(module, fmt, ap));
  }
}

void collect_warning(thandle_t, const char* module, const char* fmt, va_list ap) {
  if (active_reports != nullptr) {
    active_reports->add_warning(format_report(module, fmt, ap));
  }
}

}  // namespace

// count is the number of values, not of bytes.
RawTag raw_short(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
  RawTag t{tag, TIFF_SHORT, static_cast<std::uint32_t>(values.size()), {}};
  for (std::uint16_t v : values) put16(t.bytes, v);
  return t;
}

RawTag raw_long(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
  RawTag t{tag, TIFF_LONG, static_cast<std::uint32_t>(values.size()), {}};
  for (std::uint32_t v : values) put32(t.bytes, v);
  return t;
}

// One rational takes 8 bytes, so raw_tiff always stores it outside the entry.
RawTag raw_rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
  RawTag t{tag, TIFF_RATIONAL, 1, {}};
  put32(t.bytes, numerator);
  put32(t.bytes, denominator);
  return t;
}

RawTag raw_ascii(std::uint16_t tag, const std::string& text) {
  RawTag t{tag, TIFF_ASCII, 0, std::vector<std::uint8_t>(text.begin(), text.end())};
  // A NUL is appended unless the text already ends in one, and it is counted: "ab" gives count 3;
  // "" gives a lone NUL, count 1.
  if (t.bytes.empty() || t.bytes.back() != 0) t.bytes.push_back(0);
  t.count = static_cast<std::uint32_t>(t.bytes.size());
  return t;
}

std::string raw_tiff(const std::vector<RawPage>& pages) {
  // The header holds "II", 42 and a first-IFD offset of 8, which the loop also patches through
  // previous_next.
  std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Where each page's offsets array lives, to be filled once the data is placed.
  std::vector<std::size_t> offsets_at(pages.size());
  std::size_t previous_next = 4;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const RawPage& page = pages[p];
    std::vector<RawTag> tags = page.tags;
    std::vector<std::uint32_t> placeholder(page.chunks.size(), 0);
    std::vector<std::uint32_t> counts;
    for (const auto& c : page.chunks) counts.push_back(static_cast<std::uint32_t>(c.size()));
    // Offsets (273 or 324) start as zero placeholders patched once the chunk data is placed; the
    // byte counts (279 or 325) are known now.
    tags.push_back(raw_long(page.tiled ? 324 : 273, placeholder));
    tags.push_back(raw_long(page.tiled ? 325 : 279, counts));
    // Entries go out sorted by tag number, as TIFF directories require.
    std::sort(tags.begin(), tags.end(),
              [](const RawTag& a, const RawTag& b) { return a.tag < b.tag; });

    // previous_next is the field that must hold this directory's offset: the header's for the
    // first page, the previous directory's next-pointer after that.
    set32(out, previous_next, static_cast<std::uint32_t>(out.size()));
    const std::size_t ifd = out.size();
    put16(out, static_cast<std::uint16_t>(tags.size()));
    // Reserves a 12-byte entry per tag, then a next-directory offset of 0 that ends the chain
    // unless another page patches it.
    out.resize(out.size() + tags.size() * 12);
    previous_next = out.size();
    put32(out, 0);
    for (std::size_t i = 0; i < tags.size(); ++i) {
      const RawTag& t = tags[i];
      std::size_t at = ifd + 2 + i * 12;
      std::vector<std::uint8_t> entry;
      put16(entry, t.tag);
      put16(entry, t.type);
      put32(entry, t.count);
      std::size_t value_at = at + 8;
      // Values of up to 4 bytes sit inside the entry, zero-padded; longer ones are appended at an
      // even offset and the entry holds that offset.
      if (t.bytes.size() <= 4) {
        std::vector<std::uint8_t> inline_value = t.bytes;
        inline_value.resize(4, 0);
        entry.insert(entry.end(), inline_value.begin(), inline_value.end());
      } else {
        if (out.size() % 2) out.push_back(0);
        value_at = out.size();
        put32(entry, static_cast<std::uint32_t>(value_at));
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
      }
      std::copy(entry.begin(), entry.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
      // Remembers where the offsets array lives: inside the entry for a single chunk, appended
      // otherwise.
      if (t.tag == (page.tiled ? 324 : 273)) offsets_at[p] = value_at;
    }
  }
  // All chunk data follows the last directory, each chunk's offset patched into its page's array
  // as it is placed.
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (std::size_t c = 0; c < pages[p].chunks.size(); ++c) {
      set32(out, offsets_at[p] + c * 4, static_cast<std::uint32_t>(out.size()));
      out.insert(out.end(), pages[p].chunks[c].begin(), pages[p].chunks[c].end());
    }
  }
  return std::string(out.begin(), out.end());
}

bool decode_rgba_page(const std::string& path, int index, std::vector<std::uint32_t>* pixels,
                      std::uint32_t* width, std::uint32_t* height) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return false;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(index)) &&
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (ok) {
    pixels->assign(static_cast<std::size_t>(w) * h, 0);
    // Reads the whole page as packed 32-bit RGBA; the final 1 stops at the first decoding error.
    ok = TIFFReadRGBAImage(tif, w, h, pixels->data(), 1) != 0;
  }
  TIFFClose(tif);
  // Width and height are reported even on failure, and stay 0 when the page or its size tags are
  // missing.
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return ok;
}

int tiff_directory_count(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  // -1 when the file cannot be opened, so it is not mistaken for a count.
  if (tif == nullptr) return -1;
  const int count = static_cast<int>(TIFFNumberOfDirectories(tif));
  TIFFClose(tif);
  return count;
}

// Returns -1 when the file cannot be opened, the page is missing, or the tag has no value and no
// default; widening to int keeps 0 to 65535 apart from -1.
int page_tag_u16(const std::string& path, int index, std::uint32_t tag) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return -1;
  std::uint16_t value = 0;
  const bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(index)) &&
                  TIFFGetFieldDefaulted(tif, tag, &value);
  TIFFClose(tif);
  return ok ? value : -1;
}

// From here on, libtiff messages reach this object instead of libtiff's previous extended
// handlers.
LibtiffReports::LibtiffReports() {
  active_reports = this;
  TIFFSetErrorHandlerExt(collect_error);
  TIFFSetWarningHandlerExt(collect_warning);
}

LibtiffReports::~LibtiffReports() {
  // Removes the extended handlers and stops collecting.
  TIFFSetErrorHandlerExt(nullptr);
  TIFFSetWarningHandlerExt(nullptr);
  active_reports = nullptr;
}

// Substring match: true when any collected error contains `text`.
bool LibtiffReports::has_error(const std::string& text) const {
  return std::any_of(errors_.begin(), errors_.end(), [&](const std::string& e) {
    return e.find(text) != std::string::npos;
  });
}

}  // namespace tessconv::test
