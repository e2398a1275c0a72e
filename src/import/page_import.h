// Turns one page of a TIFF file into a PdfImage: lossless, passing the file's own compressed data
// through where a PDF filter can carry it, decoding and re-compressing otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/fax_passthrough.h"
#include "pdf/image.h"
#include "platform/platform.h"

namespace tessconv::pdfw {

struct ImportOptions {
  bool allow_smask = true;  // alpha becomes an /SMask (PDF 1.4); false drops it (PDF 1.3)
  bool allow_lzw = true;    // false: LZW pages are always coded afresh (PDF/A has no LZW)
};

class TiffFile;

// The TIFF file whose pages are being loaded, kept open from one page to the next. Its pages
// are its full-resolution images, reduced-resolution ones (overviews, thumbnails) left out as
// counting leaves them out (tiffio/page_directories.h). A fresh
// handle reaches page n by walking the directory chain from the first page, so loading every
// page of a long file through fresh handles costs time in the square of its length; here each
// directory's place is remembered once it has been read. The file is opened again whenever the
// name stands for another file, or the file has changed, since the last page.
class TiffPageSource {
 public:
  TiffPageSource();
  ~TiffPageSource();
  TiffPageSource(const TiffPageSource&) = delete;
  TiffPageSource& operator=(const TiffPageSource&) = delete;

  // Opens `path`, unless it is open already as the file `stamp` describes, and makes page `page`
  // (1-based) libtiff's current directory. False, with `error` set, when it cannot.
  bool go_to_page(const std::string& path, const platform::FileStamp& stamp, int page,
                  std::string* error);
  TiffFile& file() { return *file_; }
  // Fax-check verdicts made ahead for pages of the open file, with a second handle on it.
  FaxCheckAhead& fax_ahead();
  // Closes the file.
  void release();

 private:
  // libtiff is now on page `page`: its directory's offset is kept. True.
  bool arrived_at(int page);
  // Reads directories from the current page on until page `page`; false when the chain ends
  // (or breaks) first.
  bool walk_forward(int page);

  std::unique_ptr<TiffFile> file_;
  std::string path_;
  platform::FileStamp stamp_;
  std::vector<std::uint64_t> offsets_;  // directory offsets of pages 1, 2, ... as far as read
  int current_ = 0;                     // the page libtiff is on, 0 when unknown
  // Pages are the file's full-resolution images, or every directory in a file without any
  // (tiffio/page_directories.h).
  bool every_directory_ = false;
  FaxCheckAhead fax_ahead_;
  std::unique_ptr<TiffPageSource> lookahead_;  // fax_ahead_.next
};

// Loads page `page` (1-based) of the TIFF at `path`. False, with `error` set, when the page
// cannot be loaded: not a TIFF, no such page, a page libtiff cannot decode, or one too large.
bool load_tiff_page(const std::string& path, int page, const ImportOptions& options,
                    PdfImage* image, std::string* error);
// The same through `source`, which keeps the file open for its next pages. `stamp` describes the
// file at `path` as it is now.
bool load_tiff_page(TiffPageSource* source, const std::string& path,
                    const platform::FileStamp& stamp, int page, const ImportOptions& options,
                    PdfImage* image, std::string* error);

// Loads the pages a document takes from TIFF files, one after another, keeping the file open
// between pages of the same file. Only regular files are opened: a FIFO would hold the load
// until some writer came along.
class PageLoader {
 public:
  explicit PageLoader(platform::Platform& platform) : platform_(platform) {}

  // Page `page` (1-based) of the TIFF at `path`. False, with `error` set, when the page cannot be
  // loaded: not a regular file, not a TIFF, no such page, a page libtiff cannot decode, or one
  // too large.
  bool load(const std::string& path, int page, const ImportOptions& options, PdfImage* image,
            std::string* error);
  // Closes the file the pages came from.
  void release() { source_.release(); }

 private:
  platform::Platform& platform_;
  TiffPageSource source_;
};

}  // namespace tessconv::pdfw
