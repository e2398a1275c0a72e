// Copies one page (image directory) of an open TIFF into an open TIFF being written: the page's
// tags, PackBits compression, and its pixel data moved by one of the copy routines
// (copy_routines.h). extract_tiff_pages (tiff_analysis.h) drives it page by page.
//
// libtiff decodes the source's compression and encodes the destination's; the copier only ever
// handles uncompressed sample bytes.
#pragma once

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tiffcopy/copy_layout.h"

namespace tessconv {

// Where the copier's own message lines go, each whole with its line end.
using CopierMessages = std::function<void(const std::string&)>;

// Copies pages into copies, one source file after another. It holds what outlives a page: the
// layout the current file's first page decided, and the number the next copied page that
// carries a PageNumber tag gets. That numbering runs on over every copy made with the same
// copier; the converter keeps one copier for its whole run.
class PageCopier {
 public:
  // The copier's message lines go to `messages`, or to standard error when none is given (a
  // converter copying files side by side gives each file's copier its own, so that the lines
  // keep their place among the file's other output).
  explicit PageCopier(CopierMessages messages = {});

  // Forgets the previous file's layout: the next page copied decides it anew. Called before
  // a file's first page.
  void start_file() { layout_ = CopyLayout{}; }

  // Copies the current page of `in` into the current directory of `out` (which the caller then
  // finishes with TIFFWriteDirectory): its geometry and samples, PackBits compression, its
  // Orientation as it stands (the raster is copied unturned), and the tags listed below.
  // True when the tags and all pixel data were copied; false otherwise, with the destination
  // page's tags set but its pixel data incomplete.
  bool copy_page(TIFF* in, TIFF* out);

  const CopyLayout& layout() const { return layout_; }
  // The PageNumber the next numbered page gets (0 for the first of the copier's life).
  std::uint32_t next_page_number() const { return next_page_number_; }

 private:
  CopyLayout layout_;
  std::uint32_t next_page_number_ = 0;
  CopierMessages messages_;
};

// A tag copied as it stands; count 65535 stands for a variable count.
struct CopiedTag {
  std::uint32_t tag;
  std::uint16_t count;
  TIFFDataType type;
};
inline constexpr std::uint16_t kVariableCount = 65535;

extern const std::array<CopiedTag, 33> copied_tags;

// Copies one tag from `in` to `out` by its field type and count; nothing when `in` lacks it.
// An unsupported type is reported through TIFFError and skipped.
void copy_tag_value(TIFF* in, TIFF* out, std::uint32_t tag, std::uint16_t count,
                    TIFFDataType type);

}  // namespace tessconv
