#include "import/image_compress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#include "base/worker_pool.h"
#include "codec/deflate_walk.h"
#include "import/fax_g4_encode.h"
#include "import/fax_stream.h"
#include "import/flate_passthrough.h"

namespace tessconv::pdfw {

namespace {

// Unfiltered samples (palette indices, packed bits, flat graphics) get a level above the usual
// middle: on A4 palette scans level 8 codes 0.6 % smaller than 7 for half as much time again,
// while 9 adds 0.1 % for as much again and 10 and up cost ten times the time.
constexpr int kRawLevel = 8;
// Rows behind PNG filters are tried two ways. Residuals of scanned pages are mostly sensor
// noise, in which the few repeats a match finder finds cost more than the literals they stand
// for: coded as literals alone they come out 7 % smaller (A4 scans, against level 6; 2 % better
// than the near-optimal levels 10 to 12), in a fifth of the time. Clean graphics are the
// opposite, all repeats: a quick level-1 pass over a sample tells the two apart, and only where
// it beats the literals is the stream coded at the middle level as well.
constexpr int kProbeLevel = 1;
constexpr int kFilteredLevel = 6;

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

// A zlib stream made here, and where its final block begins when that is known without walking
// the stream: a byte offset in it, 0 when unknown.
struct CodedPiece {
  ScratchBytes bytes;
  std::size_t final_block_at = 0;
};

struct ZlibStreamDeleter {
  void operator()(z_stream* z) const {
    deflateEnd(z);
    delete z;
  }
};

// The bytes as a zlib stream of literals alone, each block Huffman-coded for its own bytes
// (zlib's Z_HUFFMAN_ONLY; libdeflate has no such mode). The data is flushed to a byte boundary
// before the stream is ended, so that its final block, empty, begins there: a piece coded so is
// joined to the next without walking its codes.
CodedPiece huffman_only(const std::uint8_t* data, std::size_t size) {
  thread_local std::unique_ptr<z_stream, ZlibStreamDeleter> kept;
  if (!kept) {
    auto z = std::make_unique<z_stream>();
    // The largest symbol buffer: blocks of the most literals, fewer code tables to send.
    if (deflateInit2(z.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 9, Z_HUFFMAN_ONLY) != Z_OK) {
      throw std::bad_alloc();
    }
    kept.reset(z.release());
  } else if (deflateReset(kept.get()) != Z_OK) {
    throw std::bad_alloc();
  }
  z_stream& z = *kept;
  CodedPiece out;
  // The bound, and room for the flush's empty stored block and the final block.
  out.bytes.resize(deflateBound(&z, static_cast<uLong>(size)) + 32);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.bytes.data();
  z.avail_out = static_cast<uInt>(out.bytes.size());
  // With room guaranteed, anything but all the input taken and the stream ended is a zlib fault.
  if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || z.avail_in != 0) throw std::bad_alloc();
  out.final_block_at = z.total_out;
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
  out.bytes.resize(z.total_out);
  return out;
}

// Filtered rows as the smaller of the two ways above. The quick pass runs on a sample of the
// rows (four slices, spread over them) against their literals alone; only rows it finds full of
// repeats are coded at the middle level too, and then the smaller stream is kept.
CodedPiece code_filtered(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kSlices = 4;
  constexpr std::size_t kMinSlice = 16 * 1024;
  const std::size_t slice = std::max(kMinSlice, size / 32);
  bool repeats = true;  // small data: simply both ways
  if (size >= 2 * kSlices * slice) {
    ScratchBytes sample;
    sample.reserve(kSlices * slice);
    for (std::size_t k = 0; k < kSlices; ++k) {
      const std::uint8_t* from = data + (size - slice) / (kSlices - 1) * k;
      sample.insert(sample.end(), from, from + slice);
    }
    repeats = compress_with(compressor_for(kProbeLevel), sample.data(), sample.size()).size() <
              huffman_only(sample.data(), sample.size()).bytes.size();
  }
  CodedPiece literals = huffman_only(data, size);
  if (!repeats) return literals;
  ScratchBytes full = compress_with(compressor_for(kFilteredLevel), data, size);
  if (full.size() >= literals.bytes.size()) return literals;
  return CodedPiece{std::move(full), 0};
}

// Below this many bytes a stream is compressed in one piece; above, in pieces of about this
// size, at most kMaxPieces of them. Pieces are taken by whichever thread is free, so the two
// threads finish close together even when one part of a page is much harder than another.
constexpr std::size_t kPieceBytes = 1u << 20;
constexpr std::size_t kMaxPieces = 8;

// Where piece `i` of a stream compressed in pieces comes from: it points `data` and `size` at
// the piece's bytes, made in `scratch` when they are not lying anywhere already.
using PieceSource = std::function<void(std::size_t i, ScratchBytes* scratch,
                                       const std::uint8_t** data, std::size_t* size)>;

// Makes one zlib stream of `size` bytes at `data`.
using Coder = std::function<CodedPiece(const std::uint8_t* data, std::size_t size)>;

Coder at_level(int level) {
  return [level](const std::uint8_t* data, std::size_t size) {
    return CodedPiece{compress_with(compressor_for(level), data, size), 0};
  };
}

// Where a piece's final block lies, for joining it to the next: found from the offset its coder
// gives, checked by walking the final block alone (it must decode to nothing), or else by
// walking the whole stream.
bool find_final_block(const CodedPiece& piece, std::uint64_t decoded_size, ZlibStreamWalk* walk) {
  const ScratchBytes& b = piece.bytes;
  DeflateWalk tail;
  if (piece.final_block_at >= 2 && piece.final_block_at + 4 < b.size() &&
      walk_deflate(b.data() + piece.final_block_at, b.size() - piece.final_block_at - 4, 0, &tail) &&
      tail.decoded == 0) {
    const std::uint64_t at_bit = std::uint64_t{piece.final_block_at - 2} * 8;
    const std::uint64_t end_bit = at_bit + tail.end_bit;
    const std::size_t trailer = 2 + static_cast<std::size_t>((end_bit + 7) / 8);
    if (trailer + 4 == b.size()) {
      walk->deflate.decoded = decoded_size;
      walk->deflate.final_block_bit = at_bit + tail.final_block_bit;
      walk->deflate.end_bit = end_bit;
      walk->adler = (std::uint32_t{b[trailer]} << 24) | (std::uint32_t{b[trailer + 1]} << 16) |
                    (std::uint32_t{b[trailer + 2]} << 8) | b[trailer + 3];
      return true;
    }
  }
  return walk_zlib_stream(b.data(), b.size(), decoded_size, walk);
}

// Compresses the pieces here and on the pool at once, and joins their zlib streams into
// one. False when a piece could not be compressed (memory).
bool compress_in_pieces(std::size_t pieces, const PieceSource& source, const Coder& coder,
                        ScratchBytes* out) {
  std::vector<CodedPiece> coded(pieces);
  std::vector<std::size_t> sizes(pieces, 0);
  std::vector<ZlibStreamWalk> walks(pieces);
  std::vector<char> walked(pieces, 0);
  // Each piece is made, compressed and, but for the last, walked for its final block on one
  // thread.
  if (!run_each_index(pieces, [&](std::size_t i) {
        ScratchBytes scratch;
        const std::uint8_t* data = nullptr;
        source(i, &scratch, &data, &sizes[i]);
        coded[i] = coder(data, sizes[i]);
        walked[i] = i + 1 == pieces || find_final_block(coded[i], sizes[i], &walks[i]);
      })) {
    return false;
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (!walked[i]) return false;
    total += coded[i].bytes.size() + 6;
  }
  ScratchBytes joined;
  joined.reserve(total);
  ZlibJoiner joiner(&joined);
  for (std::size_t i = 0; i + 1 < pieces; ++i) {
    joiner.add_walked(coded[i].bytes.data(), walks[i], sizes[i]);
    ScratchBytes().swap(coded[i].bytes);
  }
  joiner.add_last_made_here(coded.back().bytes.data(), coded.back().bytes.size(), sizes.back());
  joiner.finish();
  *out = std::move(joined);
  return true;
}

// Pieces for `bytes` of stream: one below two piece sizes, else about one a piece size.
std::size_t pieces_for(std::size_t bytes) {
  return bytes < 2 * kPieceBytes ? 1 : std::min(kMaxPieces, bytes / kPieceBytes);
}

ScratchBytes zlib_compress(const std::uint8_t* data, std::size_t size, int level) {
  const std::size_t pieces = pieces_for(size);
  if (pieces > 1) {
    const auto start = [&](std::size_t i) { return size / pieces * i; };
    ScratchBytes joined;
    if (compress_in_pieces(
            pieces,
            [&](std::size_t i, ScratchBytes*, const std::uint8_t** piece, std::size_t* piece_size) {
              *piece = data + start(i);
              *piece_size = (i + 1 == pieces ? size : start(i + 1)) - start(i);
            },
            at_level(level), &joined)) {
      return joined;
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

// PNG-filters rows [first, first + count), row y with filters[y], onto the end of `out` (the
// filter byte and the row each).
void filter_rows(const SampleRaster& raster, const std::vector<std::uint8_t>& filters,
                 std::uint32_t first, std::uint32_t count, ScratchBytes* out) {
  const std::size_t rb = raster.row_bytes();
  const std::size_t bpp = static_cast<std::size_t>(raster.channels);  // 8-bit samples
  const std::vector<std::uint8_t> zeros(rb, 0);
  const std::size_t at = out->size();
  out->resize(at + (rb + 1) * count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t y = first + k;
    const std::uint8_t* row = raster.samples.data() + std::size_t{y} * rb;
    const std::uint8_t* up = y > 0 ? row - rb : zeros.data();
    std::uint8_t* o = out->data() + at + std::size_t{k} * (rb + 1);
    o[0] = filters[y];
    apply_filter(static_cast<Filter>(filters[y]), row, up, rb, bpp, o + 1);
  }
}

bool filterable(const SampleRaster& raster, bool indexed) {
  // Row predictors help continuous tone and gradients; palette indices and packed samples
  // have no arithmetic meaning.
  return raster.bits == 8 && !indexed && raster.height >= 2;
}

// The distance of a residual from zero, read as a signed byte.
inline std::uint8_t magnitude(std::uint8_t v) {
  return std::min(v, static_cast<std::uint8_t>(0u - v));
}

// The sum of the residuals' magnitudes that filter `f` leaves on a row: the measure PNG encoders
// choose filters by. Each loop is simple enough for the compiler to vectorize.
std::uint64_t residual_sum(Filter f, const std::uint8_t* row, const std::uint8_t* up,
                           std::size_t n, std::size_t bpp) {
  const std::size_t head = std::min(bpp, n);
  std::uint64_t sum = 0;
  switch (f) {
    case kNone:
      break;
    case kSub:
      for (std::size_t i = 0; i < head; ++i) sum += magnitude(row[i]);
      for (std::size_t i = head; i < n; ++i)
        sum += magnitude(static_cast<std::uint8_t>(row[i] - row[i - bpp]));
      break;
    case kUp:
      for (std::size_t i = 0; i < n; ++i) sum += magnitude(static_cast<std::uint8_t>(row[i] - up[i]));
      break;
    case kAverage:
      for (std::size_t i = 0; i < head; ++i)
        sum += magnitude(static_cast<std::uint8_t>(row[i] - (up[i] >> 1)));
      for (std::size_t i = head; i < n; ++i)
        sum += magnitude(static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + up[i]) >> 1)));
      break;
    case kPaeth:
      for (std::size_t i = 0; i < head; ++i) sum += magnitude(static_cast<std::uint8_t>(row[i] - up[i]));
      for (std::size_t i = head; i < n; ++i)
        sum += magnitude(static_cast<std::uint8_t>(row[i] - paeth(row[i - bpp], up[i], up[i - bpp])));
      break;
  }
  return sum;
}

// Sum of c * log2(c) over the byte counts of `n` bytes: the larger, the fewer bits the bytes
// take coded each on its own (n * log2(n) less this sum). `c_log_c` holds the term for every count
// up to n.
float concentration(const std::uint8_t* bytes, std::size_t n, const std::vector<float>& c_log_c) {
  std::array<std::uint32_t, 256> count{};
  for (std::size_t i = 0; i < n; ++i) ++count[bytes[i]];
  float sum = 0;
  for (const std::uint32_t c : count) sum += c_log_c[c];
  return sum;
}

// Chooses the filters of rows [first, first + count) into filters[]. Among the four predicting
// filters the one leaving the smallest residuals, as PNG encoders do; then that one or none,
// whichever leaves bytes of fewer distinct values, counted as a Huffman coder would: rows of
// paper noise around one tone code smaller as they are than as differences of two noisy samples,
// which the sum of magnitudes cannot see.
void choose_rows(const SampleRaster& raster, std::uint32_t first, std::uint32_t count,
                 std::uint8_t* filters) {
  const std::size_t rb = raster.row_bytes();
  const std::size_t bpp = static_cast<std::size_t>(raster.channels);
  const std::vector<std::uint8_t> zeros(rb, 0);
  std::vector<std::uint8_t> residuals(rb);
  std::vector<float> c_log_c(rb + 1, 0.0f);
  for (std::size_t c = 2; c <= rb; ++c) {
    c_log_c[c] = static_cast<float>(static_cast<double>(c) * std::log2(static_cast<double>(c)));
  }
  for (std::uint32_t y = first; y < first + count; ++y) {
    const std::uint8_t* row = raster.samples.data() + std::size_t{y} * rb;
    const std::uint8_t* up = y > 0 ? row - rb : zeros.data();
    Filter best = kSub;
    std::uint64_t best_sum = UINT64_MAX;
    for (const Filter f : {kSub, kUp, kAverage, kPaeth}) {
      const std::uint64_t sum = residual_sum(f, row, up, rb, bpp);
      if (sum < best_sum) {
        best = f;
        best_sum = sum;
      }
    }
    apply_filter(best, row, up, rb, bpp, residuals.data());
    filters[y] = concentration(row, rb, c_log_c) >= concentration(residuals.data(), rb, c_log_c)
                     ? kNone
                     : best;
  }
}

EncodedData predictor_stream(const SampleRaster& raster, ScratchBytes bytes) {
  EncodedData out;
  out.filter = "FlateDecode";
  out.bytes = std::move(bytes);
  // /Predictor 15: each row says its own PNG filter.
  out.decode_parms = {{"Predictor", ParmValue::integer(15)},
                      {"Colors", ParmValue::integer(raster.channels)},
                      {"BitsPerComponent", ParmValue::integer(raster.bits)},
                      {"Columns", ParmValue::integer(raster.width)}};
  return out;
}

EncodedData filtered_stream(const SampleRaster& raster, const std::vector<std::uint8_t>& filters) {
  const std::size_t total = (raster.row_bytes() + 1) * raster.height;
  const std::size_t pieces = std::min<std::size_t>(pieces_for(total), raster.height);
  const auto first_row = [&](std::size_t i) {
    return static_cast<std::uint32_t>(std::uint64_t{raster.height} * i / pieces);
  };
  // Each piece filters its own rows (from the samples, which stay as they are) as it is taken, so
  // the filtering is shared between the threads too and no copy of the whole image is made.
  const PieceSource rows = [&](std::size_t i, ScratchBytes* scratch, const std::uint8_t** data,
                               std::size_t* size) {
    filter_rows(raster, filters, first_row(i), first_row(i + 1) - first_row(i), scratch);
    *data = scratch->data();
    *size = scratch->size();
  };
  ScratchBytes coded;
  if (pieces == 1 || !compress_in_pieces(pieces, rows, code_filtered, &coded)) {
    ScratchBytes all;
    filter_rows(raster, filters, 0, raster.height, &all);
    coded = std::move(code_filtered(all.data(), all.size()).bytes);
  }
  return predictor_stream(raster, std::move(coded));
}

EncodedData raw_stream(const SampleRaster& raster) {
  EncodedData out;
  out.filter = "FlateDecode";
  out.bytes = zlib_compress(raster.samples.data(), raster.samples.size(), kRawLevel);
  return out;
}

}  // namespace

std::vector<std::uint8_t> choose_row_filters(const SampleRaster& raster, bool indexed) {
  std::vector<std::uint8_t> filters;
  if (!filterable(raster, indexed)) return filters;
  filters.assign(raster.height, kNone);
  // Bands of rows on both threads: each row's choice reads the samples only.
  constexpr std::uint32_t kBandRows = 64;
  const std::uint32_t bands = (raster.height + kBandRows - 1) / kBandRows;
  if (!run_each_index(bands, [&](std::size_t b) {
        const auto first = static_cast<std::uint32_t>(b * kBandRows);
        choose_rows(raster, first, std::min(kBandRows, raster.height - first), filters.data());
      })) {
    throw std::bad_alloc();
  }
  return filters;
}

EncodedData deflate_samples(const SampleRaster& raster, const std::vector<std::uint8_t>& filters) {
  return filters.empty() ? raw_stream(raster) : filtered_stream(raster, filters);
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
        set_fax_data(image, std::move(g4));
        return;
      }
      EncodedData flate = raw_stream(raster);
      if (g4.size() < flate.bytes.size()) {
        set_fax_data(image, std::move(g4));
      } else {
        image->data = std::move(flate);
      }
      return;
    }
  }
  const std::vector<std::uint8_t> filters = choose_row_filters(raster, indexed);
  const bool any_filtered =
      std::any_of(filters.begin(), filters.end(), [](std::uint8_t f) { return f != kNone; });
  if (!any_filtered) {
    image->data = raw_stream(raster);
    return;
  }
  image->data = filtered_stream(raster, filters);
  if (raster.samples.size() <= kTrialAllBytes) {
    // Small images: unfiltered too, in full, the smaller kept.
    EncodedData raw = raw_stream(raster);
    if (raw.bytes.size() < image->data.bytes.size()) image->data = std::move(raw);
  }
}

}  // namespace tessconv::pdfw
