#include "import/image_compress.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/helper_thread.h"
#include "import/fax_g4_encode.h"
#include "import/fax_stream.h"
#include "import/flate_passthrough.h"

namespace tessconv::pdfw {

namespace {

// Unfiltered samples (palette indices, packed bits, flat graphics) get a level one above the
// usual middle: on palette scans it codes about 1.5 % smaller for a little more time. PNG-filtered
// rows of scanned continuous tone are mostly small residuals, which a
// fast level codes about as small as a slow one: on A4 scans level 2 after filtering comes out
// smaller than level 6 without, in little more than half the time.
constexpr int kRawLevel = 7;
constexpr int kFilteredLevel = 2;

// Below this many bytes of samples both ways are simply tried in full.
constexpr std::size_t kTrialAllBytes = 256 * 1024;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A compressor holds hash tables of up to a few megabytes: one per level is kept for the thread's
// lifetime rather than set up (and its memory faulted in) again for every page and every trial.
libdeflate_compressor* compressor_for(int level) {
  thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorDeleter>, 13> kept;
  auto& compressor = kept.at(static_cast<std::size_t>(level));
  if (!compressor) {
    compressor.reset(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
  }
  return compressor.get();
}

ScratchBytes compress_with(libdeflate_compressor* compressor, const std::uint8_t* data,
                           std::size_t size) {
  ScratchBytes out(libdeflate_zlib_compress_bound(compressor, size));
  out.resize(libdeflate_zlib_compress(compressor, data, size, out.data(), out.size()));
  return out;
}

// Below this many bytes a stream is compressed in one piece; above, in pieces of about this
// size, at most kMaxPieces of them. Pieces are taken by whichever thread is free, so the two
// threads finish close together even when one part of a page is much harder than another.
constexpr std::size_t kPieceBytes = 1u << 20;
constexpr std::size_t kMaxPieces = 8;

// Compresses the data in pieces on this thread and the helper at once, and joins the pieces'
// zlib streams into one. False when a piece could not be compressed (memory).
bool compress_in_pieces(const std::uint8_t* data, std::size_t size, int level,
                        ScratchBytes* out) {
  const std::size_t pieces = std::min(kMaxPieces, size / kPieceBytes);
  const auto piece_start = [&](std::size_t i) { return size / pieces * i; };
  std::vector<ScratchBytes> coded(pieces);
  std::vector<ZlibStreamWalk> walks(pieces);
  std::vector<char> walked(pieces, 0);
  const auto piece_size = [&](std::size_t i) {
    return (i + 1 == pieces ? size : piece_start(i + 1)) - piece_start(i);
  };
  // Each piece is compressed and, but for the last, walked for its final block on one thread.
  if (!run_each_index(pieces, [&](std::size_t i) {
        coded[i] = compress_with(compressor_for(level), data + piece_start(i), piece_size(i));
        walked[i] = i + 1 == pieces ||
                    walk_zlib_stream(coded[i].data(), coded[i].size(), piece_size(i), &walks[i]);
      })) {
    return false;
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (!walked[i]) return false;
    total += coded[i].size() + 6;
  }
  ScratchBytes joined;
  joined.reserve(total);
  ZlibJoiner joiner(&joined);
  for (std::size_t i = 0; i + 1 < pieces; ++i) {
    joiner.add_walked(coded[i].data(), walks[i], piece_size(i));
    ScratchBytes().swap(coded[i]);
  }
  joiner.add_last_made_here(coded.back().data(), coded.back().size(), size - piece_start(pieces - 1));
  joiner.finish();
  *out = std::move(joined);
  return true;
}

ScratchBytes zlib_compress(const std::uint8_t* data, std::size_t size, int level) {
  if (size >= 2 * kPieceBytes) {
    if (HelperThread::get() != nullptr) {
      ScratchBytes joined;
      if (compress_in_pieces(data, size, level, &joined)) return joined;
    }
  }
  return compress_with(compressor_for(level), data, size);
}

// PNG filter types.
enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

inline int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

inline int magnitude(int residual) {
  const auto v = static_cast<std::uint8_t>(residual);
  return v < 128 ? v : 256 - v;
}

void apply_filter(Filter f, const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
                  std::size_t bpp, std::uint8_t* out) {
  const std::size_t head = std::min(bpp, n);  // bytes with no left neighbour
  switch (f) {
    case kNone:
      std::copy(row, row + n, out);
      return;
    case kSub:
      std::copy(row, row + head, out);
      for (std::size_t i = head; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
      return;
    case kUp:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      return;
    case kAverage:
      for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (up[i] >> 1));
      for (std::size_t i = head; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + up[i]) >> 1));
      return;
    case kPaeth:
      for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      for (std::size_t i = head; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - paeth(row[i - bpp], up[i], up[i - bpp]));
      return;
  }
}

// PNG-filters rows [first, first + count) with `f` onto the end of `out` (the filter byte and
// the row each).
void filter_rows(const SampleRaster& raster, Filter f, std::uint32_t first, std::uint32_t count,
                 ScratchBytes* out) {
  const std::size_t rb = raster.row_bytes();
  const std::size_t bpp = static_cast<std::size_t>(raster.channels);  // 8-bit samples
  const std::vector<std::uint8_t> zeros(rb, 0);
  const std::size_t at = out->size();
  out->resize(at + (rb + 1) * count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t y = first + k;
    const std::uint8_t* row = raster.samples.data() + y * rb;
    const std::uint8_t* up = y > 0 ? row - rb : zeros.data();
    std::uint8_t* o = out->data() + at + k * (rb + 1);
    o[0] = f;
    apply_filter(f, row, up, rb, bpp, o + 1);
  }
}

bool filterable(const SampleRaster& raster, bool indexed) {
  // Row predictors help continuous tone and gradients; palette indices and packed samples
  // have no arithmetic meaning.
  return raster.bits == 8 && !indexed && raster.height >= 2;
}

// Filters the samples where they lie, into rows of a filter byte and the residuals: the buffer
// grows by one byte a row (within its capacity when the decoder reserved it) and no second
// buffer of the image's size is needed. Rows are done from the last up and each from its end,
// so every sample is read before its place is written: row y's output starts y bytes later
// than its samples, and row y - 1, which it reads, lies wholly before both.
void filter_in_place(SampleRaster* raster, Filter f) {
  const std::size_t rb = raster->row_bytes();
  const std::size_t bpp = static_cast<std::size_t>(raster->channels);
  const std::uint32_t h = raster->height;
  raster->samples.resize((rb + 1) * h);
  std::uint8_t* d = raster->samples.data();
  for (std::uint32_t y = h; y-- > 0;) {
    const std::uint8_t* row = d + std::size_t{y} * rb;
    const std::uint8_t* up = y > 0 ? row - rb : nullptr;
    std::uint8_t* out = d + std::size_t{y} * (rb + 1) + 1;
    for (std::size_t i = rb; i-- > 0;) {
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = (up != nullptr && i >= bpp) ? up[i - bpp] : 0;
      int pred = 0;
      switch (f) {
        case kNone: pred = 0; break;
        case kSub: pred = a; break;
        case kUp: pred = b; break;
        case kAverage: pred = (a + b) >> 1; break;
        case kPaeth: pred = paeth(a, b, c); break;
      }
      out[i] = static_cast<std::uint8_t>(row[i] - pred);
    }
    out[-1] = f;
  }
}

EncodedData predictor_stream(const SampleRaster& raster, ScratchBytes bytes) {
  EncodedData out;
  out.filter = "FlateDecode";
  out.bytes = std::move(bytes);
  // /Predictor 15: each row says its own PNG filter (here all the same).
  out.decode_parms = {{"Predictor", ParmValue::integer(15)},
                      {"Colors", ParmValue::integer(raster.channels)},
                      {"BitsPerComponent", ParmValue::integer(raster.bits)},
                      {"Columns", ParmValue::integer(raster.width)}};
  return out;
}

EncodedData filtered_stream(const SampleRaster& raster, Filter f) {
  ScratchBytes filtered;
  filtered.reserve((raster.row_bytes() + 1) * raster.height);
  filter_rows(raster, f, 0, raster.height, &filtered);
  return predictor_stream(raster, zlib_compress(filtered.data(), filtered.size(), kFilteredLevel));
}

EncodedData raw_stream(const SampleRaster& raster) {
  EncodedData out;
  out.filter = "FlateDecode";
  out.bytes = zlib_compress(raster.samples.data(), raster.samples.size(), kRawLevel);
  return out;
}

}  // namespace

int choose_row_filter(const SampleRaster& raster, bool indexed) {
  if (!filterable(raster, indexed)) return 0;
  // The measure, on bands of rows spread over the image, compressed: each filter at the fast
  // level against the samples unfiltered at the usual level. One filter serves the whole image:
  // on scans it codes within a fraction of a percent of choosing per row, at a fraction of the
  // cost.
  constexpr std::uint32_t kBands = 8;
  constexpr std::uint32_t kBandRows = 8;
  const std::size_t rb = raster.row_bytes();
  const std::uint32_t bands = std::min(kBands, (raster.height + kBandRows - 1) / kBandRows);
  const auto sample = [&](auto add_band) {
    for (std::uint32_t b = 0; b < bands; ++b) {
      const std::uint32_t first =
          static_cast<std::uint32_t>(std::uint64_t{raster.height} * b / bands);
      add_band(first, std::min(kBandRows, raster.height - first));
    }
  };
  ScratchBytes plain;
  sample([&](std::uint32_t first, std::uint32_t count) {
    plain.insert(plain.end(), raster.samples.begin() + static_cast<std::ptrdiff_t>(first * rb),
                 raster.samples.begin() + static_cast<std::ptrdiff_t>((first + count) * rb));
  });
  Filter best = kNone;
  std::size_t best_size = zlib_compress(plain.data(), plain.size(), kRawLevel).size();
  for (Filter f : {kSub, kUp, kAverage, kPaeth}) {
    ScratchBytes trial;
    sample([&](std::uint32_t first, std::uint32_t count) { filter_rows(raster, f, first, count, &trial); });
    const std::size_t size = zlib_compress(trial.data(), trial.size(), kFilteredLevel).size();
    if (size <= best_size) {
      best = f;
      best_size = size;
    }
  }
  return best;
}

EncodedData deflate_samples(const SampleRaster& raster, int filter) {
  return filter == kNone ? raw_stream(raster) : filtered_stream(raster, static_cast<Filter>(filter));
}

void compress_image_data(SampleRaster* samples, PdfImage* image) {
  const SampleRaster& raster = *samples;
  image->bits_per_component = raster.bits;
  const bool indexed = !image->color.palette.empty();
  if (raster.bits == 1 && raster.channels == 1) {
    ScratchBytes g4;
    if (encode_g4(raster, &g4)) {
      // Halftones and noise can code larger in Group 4 than they are raw: keep whichever of
      // Group 4 and Flate is smaller then.
      if (g4.size() * 4 <= raster.samples.size()) {
        set_fax_data(image, std::move(g4), kFaxGroup4);
        return;
      }
      EncodedData flate = raw_stream(raster);
      if (g4.size() < flate.bytes.size()) {
        set_fax_data(image, std::move(g4), kFaxGroup4);
      } else {
        image->data = std::move(flate);
      }
      return;
    }
  }
  if (filterable(raster, indexed) && raster.samples.size() <= kTrialAllBytes) {
    // Small images: every way in full, the smallest kept.
    image->data = raw_stream(raster);
    for (Filter f : {kSub, kUp, kAverage, kPaeth}) {
      EncodedData filtered = filtered_stream(raster, f);
      if (filtered.bytes.size() < image->data.bytes.size()) image->data = std::move(filtered);
    }
    return;
  }
  const int filter = choose_row_filter(raster, indexed);
  if (filter == kNone) {
    image->data = raw_stream(raster);
    return;
  }
  filter_in_place(samples, static_cast<Filter>(filter));
  image->data = predictor_stream(
      raster, zlib_compress(raster.samples.data(), raster.samples.size(), kFilteredLevel));
  samples->samples.clear();  // no longer samples
}

}  // namespace tessconv::pdfw
