/*
 * Reads a TIFF page's stored strip bytes as the file keeps them, without decoding, and supplies
 * the geometry and checks that decide whether those bytes can go straight into a PDF filter.
 * append_raw_strip reads one strip or tile into a growing buffer. PageStrips::plan checks every
 * strip's size, sizes the buffer and chooses between one read of the whole span and a read per
 * strip; read and read_and_walk always call plan first, since it sets the buffer, offsets and
 * sizes that read_span, read_each and the accessors use. read_and_walk lets per-strip walks start
 * as soon as their bytes arrive, sharing a byte count guarded by a mutex and condition variable.
 */
#include "import/raw_strips.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "base/worker_pool.h"
#include "import/page_color.h"
#include "import/page_limits.h"

namespace tessconv::pdfw {

bool append_raw_strip(TiffFile& file, const TiffPageInfo& info, std::uint32_t strip,
                      ScratchBytes* out) {
  TIFF* tif = file.tiff();
  const std::uint32_t count = info.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (strip >= count) return false;
  const std::uint64_t size = TIFFGetStrileByteCount(tif, strip);
  // A zero byte count or one above the allocation limit is refused before anything is resized.
  if (size == 0 || size > kMaxLibtiffAllocation) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(size));
  const tmsize_t got =
      info.tiled
          ? TIFFReadRawTile(tif, strip, out->data() + at, static_cast<tmsize_t>(size))
          : TIFFReadRawStrip(tif, strip, out->data() + at, static_cast<tmsize_t>(size));
  if (got != static_cast<tmsize_t>(size)) {
    // On a short read the buffer shrinks back, so `out` only ever gains whole strips.
    out->resize(at);
    return false;
  }
  if (info.fill_order == FILLORDER_LSB2MSB) TIFFReverseBits(out->data() + at, got);
  return true;
}

bool PageStrips::plan(TiffFile& file, const TiffPageInfo& info, std::uint32_t count) {
  TIFF* tif = file.tiff();
  bytes_.clear();
  start_.clear();
  size_.clear();
  total_ = 0;
  span_first_ = 0;
  one_span_ = false;
  reverse_bits_ = info.fill_order == FILLORDER_LSB2MSB;
  // Every member was reset above, so after a refusal count() is 0. Tiled pages are refused here.
  if (info.tiled || count == 0 || count > TIFFNumberOfStrips(tif)) return false;
  std::uint64_t first = UINT64_MAX;
  std::uint64_t end = 0;
  bool ascending = true;
  for (std::uint32_t s = 0; s < count; ++s) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, s);
    const std::uint64_t size = TIFFGetStrileByteCount(tif, s);
    // The last test keeps offset + size from wrapping past UINT64_MAX in the `end` computed below.
    if (size == 0 || size > kMaxLibtiffAllocation || offset > UINT64_MAX - size) return false;
    total_ += size;
    if (total_ > kMaxDecodedPageBytes) return false;
    // A strip starting before the end of an earlier one (overlapping or out of order) rules out
    // the single span read.
    if (offset < end) ascending = false;
    first = std::min(first, offset);
    end = std::max(end, offset + size);
  }
  start_.resize(count);
  size_.resize(count);
  // One read of the span when the strips follow each other with little or nothing between.
  const std::uint64_t span = end - first;
  // Example: strips totalling 100000 bytes allow a span of up to 100000 + 12500 + 4096 = 116596
  // bytes. A span of 110000 is read in one go; one of 120000 is read strip by strip.
  one_span_ = ascending && span <= total_ + total_ / 8 + 4096;
  if (one_span_) {
    span_first_ = first;
    bytes_.resize(static_cast<std::size_t>(span));
    for (std::uint32_t s = 0; s < count; ++s) {
      // Because the strips are in ascending order, strip 0 sits at `first`, and each start is an
      // offset into the span buffer, gaps included.
      start_[s] = static_cast<std::size_t>(TIFFGetStrileOffset(tif, s) - first);
      size_[s] = static_cast<std::size_t>(TIFFGetStrileByteCount(tif, s));
    }
  } else {
    // Here the buffer holds exactly the strips' bytes, and read_each fills start_ and size_ as it
    // packs them.
    bytes_.resize(static_cast<std::size_t>(total_));
  }
  return true;
}

bool PageStrips::read_span(TiffFile& file, const std::function<void(std::size_t)>& progress) {
  TIFF* tif = file.tiff();
  thandle_t handle = TIFFClientdata(tif);
  // Seeks and reads through the file's own I/O procs, so the span is taken raw, including any
  // bytes between strips.
  if (TIFFGetSeekProc(tif)(handle, span_first_, SEEK_SET) != span_first_) return false;
  // In pieces, so that what is in can be worked on while the rest is read.
  constexpr std::size_t kPiece = 256 * 1024;
  std::size_t done = 0;
  while (done < bytes_.size()) {
    const std::size_t want = std::min(kPiece, bytes_.size() - done);
    const tmsize_t got =
        TIFFGetReadProc(tif)(handle, bytes_.data() + done, static_cast<tmsize_t>(want));
    if (got <= 0) return false;  // the file is shorter than its strips say
    if (reverse_bits_) TIFFReverseBits(bytes_.data() + done, got);
    // A partial read simply advances `done`, and the loop asks for the rest.
    done += static_cast<std::size_t>(got);
    if (progress) progress(done);
  }
  return true;
}

bool PageStrips::read_each(TiffFile& file) {
  TIFF* tif = file.tiff();
  std::size_t at = 0;
  for (std::uint32_t s = 0; s < count(); ++s) {
    const std::uint64_t size = TIFFGetStrileByteCount(tif, s);
    if (TIFFReadRawStrip(tif, s, bytes_.data() + at, static_cast<tmsize_t>(size)) !=
        static_cast<tmsize_t>(size)) {
      return false;
    }
    start_[s] = at;
    size_[s] = static_cast<std::size_t>(size);
    at += static_cast<std::size_t>(size);
  }
  // FillOrder is applied once over the whole packed buffer, after every strip is in.
  if (reverse_bits_) TIFFReverseBits(bytes_.data(), static_cast<tmsize_t>(bytes_.size()));
  return true;
}

bool PageStrips::read(TiffFile& file, const TiffPageInfo& info, std::uint32_t count) {
  if (!plan(file, info, count)) return false;
  return one_span_ ? read_span(file, {}) : read_each(file);
}

bool walk_every_strip(const PageStrips& page, const std::function<bool(std::uint32_t)>& walk,
                      const std::function<void()>& first_here) {
  // char rather than vector<bool>, so walks writing distinct indices at once never share a packed
  // byte.
  std::vector<char> good(page.count(), 0);
  if (!run_each_index(
          page.count(), [&](std::size_t s) { good[s] = walk(static_cast<std::uint32_t>(s)); },
          first_here)) {
    return false;
  }
  return std::all_of(good.begin(), good.end(), [](char ok) { return ok != 0; });
}

bool PageStrips::read_and_walk(TiffFile& file, const TiffPageInfo& info, std::uint32_t count,
                               const std::function<bool(std::uint32_t)>& walk) {
  if (!plan(file, info, count)) return false;
  // Without a single span there is no partial progress to report, so every strip is read before
  // any walk starts.
  if (!one_span_) return read_each(file) && walk_every_strip(*this, walk);
  // The bytes read so far, and whether the reading has ended (then that is all there is). A
  // walk waiting for its strip sleeps until the next piece is in. A mutex and a condition
  // variable rather than std::atomic's wait: the Windows build's C++ runtime (mingw-w64's
  // libstdc++ 12, without a futex) can miss an atomic's wake-up and hang the page for good.
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t in = 0;
    bool over = false;
  } progress;
  bool read_ok = false;
  const auto read_here = [&] {
    // The destructor marks the reading over however read_span returns, waking every waiting walk
    // so none sleeps forever after a failure.
    struct Over {
      Progress* progress;
      ~Over() {
        {
          const std::lock_guard<std::mutex> lock(progress->mutex);
          progress->over = true;
        }
        progress->changed.notify_all();
      }
    } mark_over{&progress};
    read_ok = read_span(file, [&](std::size_t done) {
      {
        const std::lock_guard<std::mutex> lock(progress.mutex);
        progress.in = done;
      }
      progress.changed.notify_all();
    });
  };
  // Example: a strip at 300000 of size 50000 ends at 350000. With 256 KiB pieces, it waits past
  // done = 262144 and proceeds at 524288.
  const auto walk_when_in = [&](std::uint32_t s) {
    const std::uint64_t end = start_[s] + size_[s];
    {
      std::unique_lock<std::mutex> lock(progress.mutex);
      progress.changed.wait(lock, [&] { return progress.in >= end || progress.over; });
      if (progress.in < end) return false;  // never to come
    }
    return walk(s);
  };
  // read_ok is checked as well, because walks on bytes that arrived before a later read failure
  // can still all succeed.
  return walk_every_strip(*this, walk_when_in, read_here) && read_ok;
}

void set_predicted_data(PdfImage* image, const TiffPageInfo& info, const PageColor& color,
                        ScratchBytes coded, const char* filter) {
  image->decode = color.decode;
  image->bits_per_component = info.bits;
  EncodedData& d = image->data;
  d.bytes = std::move(coded);
  d.filter = filter;
  // Cleared first, so parameters from an earlier use of the image do not survive when the page has
  // no predictor.
  d.decode_parms.clear();
  if (info.predictor == 2) {
    d.decode_parms = {{"Predictor", ParmValue::integer(2)},
                      {"Colors", ParmValue::integer(info.spp)},
                      {"BitsPerComponent", ParmValue::integer(info.bits)},
                      {"Columns", ParmValue::integer(info.width)}};
  }
}

std::uint32_t strips_in_plane(const TiffPageInfo& info) {
  // Ceiling division: 32 rows at 16 per strip is 2 strips, and 33 rows is 3.
  return (info.height + info.rows_per_strip - 1) / info.rows_per_strip;
}

std::uint32_t rows_in_strip(const TiffPageInfo& info, std::uint32_t index) {
  // The product is taken in 64 bits. Example: index 2, 16 rows per strip, height 33 gives first =
  // 32 and min(16, 1) = 1 row.
  const std::uint64_t first = std::uint64_t{index} * info.rows_per_strip;
  if (first >= info.height) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(info.rows_per_strip, info.height - first));
}

std::uint64_t decoded_row_bytes(const TiffPageInfo& info) {
  // Bits are rounded up to whole bytes: width 10 at 1 sample of 1 bit is 10 bits, so 2 bytes.
  return (std::uint64_t{info.width} * info.spp * info.bits + 7) / 8;
}

bool samples_pass_unchanged(const TiffPageInfo& info, const PageColor& color) {
  // Only these four depths qualify.
  const bool pdf_bits = info.bits == 1 || info.bits == 2 || info.bits == 4 || info.bits == 8;
  return !color.via_rgba && pdf_bits && info.planes() == 1 && info.spp == color.tiff_channels &&
         info.sample_format != SAMPLEFORMAT_INT && info.photometric != PHOTOMETRIC_CIELAB &&
         info.photometric != PHOTOMETRIC_YCBCR && !info.tiled;
}

}  // namespace tessconv::pdfw
