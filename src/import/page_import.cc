#include "import/page_import.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "import/fax_passthrough.h"
#include "import/flate_passthrough.h"
#include "import/image_compress.h"
#include "import/jpeg_passthrough.h"
#include "import/lzw_passthrough.h"
#include "import/natural_size.h"
#include "import/page_color.h"
#include "import/page_decode.h"
#include "import/page_info.h"
#include "import/page_limits.h"
#include "import/raw_strips.h"
#include "import/strip_join.h"
#include "import/tiff_file.h"
#include "tiffio/page_directories.h"

namespace tessconv::pdfw {

namespace {

std::unique_ptr<PdfImage> make_smask(DecodedPage& page) {
  auto mask = std::make_unique<PdfImage>();
  mask->width = page.alpha.width;
  mask->height = page.alpha.height;
  mask->color.family = ColorFamily::device_gray;
  compress_image_data(&page.alpha, mask.get());
  mask->matte = page.matte;
  return mask;
}

// Whether the page's decoded samples fit the importer's limit, which guards the run against
// decoding them: decoding holds them all, and the walk of Deflate and LZW strips decodes every
// one of them to check the strips (strips may even share one small block that decodes to a
// huge page). JPEG data, and fax data our own reading finds well-formed, pass through without
// being decoded, whatever the page's size.
bool within_page_limit(const TiffPageInfo& info) {
  const std::uint64_t row_bits = std::uint64_t{info.width} * info.spp * info.bits;
  const std::uint64_t row_bytes = (row_bits + 7) / 8;
  return row_bytes <= kMaxDecodedPageBytes &&
         (info.height == 0 || row_bytes <= kMaxDecodedPageBytes / info.height);
}

// The page's own compressed data, where a PDF filter can carry it (Deflate and LZW pages are
// weighed against coding them afresh, in load_coded_afresh_or_passed).
bool pass_through(TiffFile& file, const TiffPageInfo& info, const PageColor& color,
                  PdfImage* image, FaxCheckAhead* ahead) {
  switch (info.compression) {
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return pass_fax_through(file, info, color, image, ahead);
    case COMPRESSION_JPEG:
      return pass_jpeg_through(file, info, color, image);
    default:
      return false;
  }
}

// Deflate and LZW data could pass through as the file codes them, but scanned pages are mostly
// coded smaller afresh: rows behind PNG predictors chosen row by row, coded by a better deflate
// coder than a TIFF writer's (LZW codes much larger than deflate does). The page is decoded and
// compressed again first; where that is clearly smaller than the file's strips together, the
// strips are not even walked. Otherwise they are walked and joined, and the smaller of the two
// streams goes into the PDF. False when neither way gives the page (the caller decodes it then,
// and reports why it cannot).
bool load_coded_afresh_or_passed(TiffFile& file, const TiffPageInfo& info,
                                 const PageColor& color, bool allow_lzw, PdfImage* image) {
  std::uint64_t stored = 0;
  for (std::uint32_t s = 0; s < strips_in_plane(info); ++s) {
    stored += TIFFGetStrileByteCount(file.tiff(), s);
  }
  PdfImage afresh;
  bool have_afresh = false;
  {
    DecodedPage decoded;
    std::string error;
    if (decode_tiff_samples(file, info, color, false, &decoded, &error)) {
      afresh.width = image->width;
      afresh.height = image->height;
      afresh.color = std::move(decoded.space);
      afresh.decode = std::move(decoded.decode);
      compress_image_data(&decoded.color, &afresh);
      have_afresh = true;
    }
  }
  const auto take_afresh = [&] {
    image->color = std::move(afresh.color);
    image->decode = std::move(afresh.decode);
    image->bits_per_component = afresh.bits_per_component;
    image->data = std::move(afresh.data);
    return true;
  };
  // Joined strips come to their bytes together, a few bytes more or less a strip; strips
  // carrying junk after their data would come out smaller, by whatever the junk is, which no
  // writer adds by a sixteenth.
  const std::uint64_t afresh_size = afresh.data.bytes.size();
  if (have_afresh && afresh_size + afresh_size / 16 + 8u * strips_in_plane(info) < stored) {
    return take_afresh();
  }
  const bool lzw = info.compression == COMPRESSION_LZW;
  if (lzw && !allow_lzw) return have_afresh && take_afresh();
  if (lzw ? pass_lzw_through(file, info, color, image) : pass_flate_through(file, info, color, image)) {
    if (have_afresh && afresh_size < image->data.bytes.size()) take_afresh();
    return true;
  }
  return have_afresh && take_afresh();
}

bool load_page(TiffPageSource* source, const std::string& path, const platform::FileStamp& stamp,
               int page, const ImportOptions& options, PdfImage* image, std::string* error) {
  if (page < 1) {
    *error = "no page " + std::to_string(page);
    return false;
  }
  if (!source->go_to_page(path, stamp, page, error)) return false;
  TiffFile& file = source->file();
  TiffPageInfo info;
  if (!read_page_info(file.tiff(), &info, error)) return false;
  PdfImage out;
  out.width = info.width;
  out.height = info.height;
  out.orientation = info.orientation;
  const NaturalSize size = natural_size(
      info.width, info.height,
      RecordedResolution{info.has_resolution, info.x_resolution, info.y_resolution,
                         info.resolution_unit});
  out.natural_width = size.width;
  out.natural_height = size.height;

  PageColor color;
  if (!describe_page_color(file.tiff(), info, &color, error)) return false;
  out.color = color.space;
  FaxCheckAhead& ahead = source->fax_ahead();
  ahead.path = path;
  ahead.stamp = stamp;
  ahead.page = page;
  const bool deflate_or_lzw = info.compression == COMPRESSION_ADOBE_DEFLATE ||
                              info.compression == COMPRESSION_DEFLATE ||
                              info.compression == COMPRESSION_LZW;
  if (deflate_or_lzw && strips_may_pass(info, color)) {
    if (within_page_limit(info) && load_coded_afresh_or_passed(file, info, color, options.allow_lzw, &out)) {
      *image = std::move(out);
      return true;
    }
  } else if (pass_through(file, info, color, &out, &ahead)) {
    *image = std::move(out);
    return true;
  }

  DecodedPage decoded;
  if (!decode_tiff_samples(file, info, color, options.allow_smask, &decoded, error)) return false;
  out.color = std::move(decoded.space);
  out.decode = std::move(decoded.decode);
  compress_image_data(&decoded.color, &out);
  if (decoded.has_alpha) out.smask = make_smask(decoded);
  *image = std::move(out);
  return true;
}

}  // namespace

TiffPageSource::TiffPageSource() = default;
TiffPageSource::~TiffPageSource() = default;

FaxCheckAhead& TiffPageSource::fax_ahead() {
  if (lookahead_ == nullptr) lookahead_ = std::make_unique<TiffPageSource>();
  fax_ahead_.next = lookahead_.get();
  return fax_ahead_;
}

void TiffPageSource::release() {
  fax_ahead_ = FaxCheckAhead{};
  lookahead_.reset();
  file_.reset();
  path_.clear();
  offsets_.clear();
  current_ = 0;
  every_directory_ = false;
}

bool TiffPageSource::go_to_page(const std::string& path, const platform::FileStamp& stamp,
                                int page, std::string* error) {
  const auto index = static_cast<std::size_t>(page - 1);
  const auto fail = [&] {
    *error = "the file has no page " + std::to_string(page);
    current_ = 0;
    return false;
  };
  if (file_ != nullptr && path == path_ && stamp == stamp_) {
    TIFF* tif = file_->tiff();
    file_->clear_error();  // what a failed load reports is the first error since here
    // A page's directory is always read afresh, even the current one: loading a page may have
    // changed how libtiff hands out its samples.
    if (index < offsets_.size() && offsets_[index] != 0) {
      if (TIFFSetSubDirectory(tif, offsets_[index])) return arrived_at(page);
    } else if (current_ != 0 && current_ < page) {
      // Further along the chain from the current page: one directory at a time from here.
      if (walk_forward(page)) return true;
    }
    // Anything else goes the way a fresh handle goes: from the first page along the chain.
  }

  release();
  file_ = std::make_unique<TiffFile>();
  if (!file_->open(path)) {
    *error = file_->error();
    release();
    return false;
  }
  path_ = path;
  stamp_ = stamp;
  // Page 1 is the first full-resolution image; a file without any has a page in every directory.
  TIFF* tif = file_->tiff();
  if (tiffio::skip_reduced_resolution(tif)) {
    arrived_at(1);
    return walk_forward(page) || fail();
  }
  every_directory_ = true;
  if (!TIFFSetDirectory(tif, static_cast<tdir_t>(index))) return fail();
  return arrived_at(page);
}

bool TiffPageSource::arrived_at(int page) {
  const auto index = static_cast<std::size_t>(page - 1);
  if (offsets_.size() <= index) offsets_.resize(index + 1, 0);
  offsets_[index] = TIFFCurrentDirOffset(file_->tiff());
  current_ = page;
  return true;
}

bool TiffPageSource::walk_forward(int page) {
  TIFF* tif = file_->tiff();
  while (current_ < page && TIFFReadDirectory(tif)) {
    if (every_directory_ || !tiffio::is_reduced_resolution(tif)) arrived_at(current_ + 1);
  }
  return current_ == page;
}

bool load_tiff_page(TiffPageSource* source, const std::string& path,
                    const platform::FileStamp& stamp, int page, const ImportOptions& options,
                    PdfImage* image, std::string* error) {
  std::string message;
  bool ok = false;
  try {
    ok = load_page(source, path, stamp, page, options, image, &message);
  } catch (const std::bad_alloc&) {
    message = "out of memory";
    ok = false;
  }
  if (!ok) {
    // The handle's state after a failure is not worth trusting for the next page.
    source->release();
    if (error != nullptr) *error = message.empty() ? "cannot load the page" : message;
  }
  return ok;
}

bool load_tiff_page(const std::string& path, int page, const ImportOptions& options,
                    PdfImage* image, std::string* error) {
  TiffPageSource source;
  return load_tiff_page(&source, path, platform::FileStamp{}, page, options, image, error);
}

bool PageLoader::load(const std::string& path, int page, const ImportOptions& options,
                      PdfImage* image, std::string* error) {
  platform::FileStamp stamp;
  if (!platform_.regular_file_stamp(path, &stamp)) {
    // The system's reason when it gives one (no such file, a folder that may not be searched);
    // else the name is there but holds no file (a folder, a FIFO, a device).
    const int why = errno;
    if (error != nullptr) *error = why != 0 ? std::strerror(why) : "not a regular file";
    return false;
  }
  return load_tiff_page(&source_, path, stamp, page, options, image, error);
}

}  // namespace tessconv::pdfw
