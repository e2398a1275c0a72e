#include "pdfwriter/image_compress.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "pdfwriter/fax_stream.h"
#include "pdfwriter/g4_encode.h"

namespace tessconv::pdfw {

namespace {

constexpr int kFlateLevel = 6;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

std::vector<std::uint8_t> zlib_compress(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kFlateLevel));
  if (!compressor) throw std::bad_alloc();
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), size));
  out.resize(libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size()));
  return out;
}

// PNG filter types.
enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

inline std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

inline int magnitude(std::uint8_t v) { return v < 128 ? v : 256 - v; }

// Sums of |filtered byte| (as signed) for each filter over one row; `up` is the row above (zeros
// for the first row); bpp is the bytes per pixel.
void filter_costs(const std::uint8_t* row, const std::uint8_t* up, std::size_t n, std::size_t bpp,
                  long long cost[5]) {
  long long none = 0, sub = 0, upc = 0, avg = 0, pae = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = up[i];
    const int c = i >= bpp ? up[i - bpp] : 0;
    const int x = row[i];
    none += magnitude(static_cast<std::uint8_t>(x));
    sub += magnitude(static_cast<std::uint8_t>(x - a));
    upc += magnitude(static_cast<std::uint8_t>(x - b));
    avg += magnitude(static_cast<std::uint8_t>(x - ((a + b) >> 1)));
    pae += magnitude(static_cast<std::uint8_t>(x - paeth(a, b, c)));
  }
  cost[kNone] = none;
  cost[kSub] = sub;
  cost[kUp] = upc;
  cost[kAverage] = avg;
  cost[kPaeth] = pae;
}

void apply_filter(Filter f, const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
                  std::size_t bpp, std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = up[i];
    const int c = i >= bpp ? up[i - bpp] : 0;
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
}

}  // namespace

namespace {

// PNG-filters rows [first, first + count) into `out` (a filter byte and the row each).
void filter_rows(const SampleRaster& raster, std::uint32_t first, std::uint32_t count,
                 std::vector<std::uint8_t>* out) {
  const std::size_t rb = raster.row_bytes();
  const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(raster.channels) *
                                                       static_cast<std::size_t>(raster.bits) / 8);
  const std::vector<std::uint8_t> zeros(rb, 0);
  const std::size_t at = out->size();
  out->resize(at + (rb + 1) * count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t y = first + k;
    const std::uint8_t* row = raster.samples.data() + y * rb;
    const std::uint8_t* up = y > 0 ? row - rb : zeros.data();
    long long cost[5];
    filter_costs(row, up, rb, bpp, cost);
    // The usual choice: the filter whose output has the least sum of magnitudes.
    const auto f = static_cast<Filter>(std::min_element(cost, cost + 5) - cost);
    std::uint8_t* o = out->data() + at + k * (rb + 1);
    o[0] = f;
    apply_filter(f, row, up, rb, bpp, o + 1);
  }
}

std::size_t fast_compressed_size(const std::vector<std::uint8_t>& data) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(libdeflate_alloc_compressor(1));
  if (!c) throw std::bad_alloc();
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c.get(), data.size()));
  return libdeflate_zlib_compress(c.get(), data.data(), data.size(), out.data(), out.size());
}

}  // namespace

bool predictors_pay(const SampleRaster& raster, bool indexed) {
  // Row predictors help continuous tone and gradients; palette indices and packed samples
  // have no arithmetic meaning.
  if (raster.bits != 8 || indexed || raster.height < 2) return false;
  // The measure: bands of rows spread over the image, compressed quickly both ways.
  constexpr std::uint32_t kBands = 16;
  constexpr std::uint32_t kBandRows = 8;
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> filtered;
  const std::size_t rb = raster.row_bytes();
  const std::uint32_t bands = std::min(kBands, (raster.height + kBandRows - 1) / kBandRows);
  for (std::uint32_t b = 0; b < bands; ++b) {
    const std::uint32_t first =
        static_cast<std::uint32_t>(std::uint64_t{raster.height} * b / bands);
    const std::uint32_t count = std::min(kBandRows, raster.height - first);
    plain.insert(plain.end(), raster.samples.begin() + static_cast<std::ptrdiff_t>(first * rb),
                 raster.samples.begin() + static_cast<std::ptrdiff_t>((first + count) * rb));
    filter_rows(raster, first, count, &filtered);
  }
  return fast_compressed_size(filtered) * 20 < fast_compressed_size(plain) * 19;
}

EncodedData deflate_samples(const SampleRaster& raster, bool predict) {
  EncodedData out;
  out.filter = "FlateDecode";
  if (!predict) {
    out.bytes = zlib_compress(raster.samples.data(), raster.samples.size());
    return out;
  }
  std::vector<std::uint8_t> filtered;
  filtered.reserve((raster.row_bytes() + 1) * raster.height);
  filter_rows(raster, 0, raster.height, &filtered);
  out.bytes = zlib_compress(filtered.data(), filtered.size());
  out.decode_parms = {{"Predictor", ParmValue::integer(15)},
                      {"Colors", ParmValue::integer(raster.channels)},
                      {"BitsPerComponent", ParmValue::integer(raster.bits)},
                      {"Columns", ParmValue::integer(raster.width)}};
  return out;
}

void compress_image_data(const SampleRaster& raster, PdfImage* image) {
  image->bits_per_component = raster.bits;
  const bool indexed = !image->color.palette.empty();
  if (raster.bits == 1 && raster.channels == 1) {
    std::vector<std::uint8_t> g4;
    if (encode_g4(raster, &g4)) {
      // Halftones and noise can code larger in Group 4 than they are raw: keep whichever of
      // Group 4 and Flate is smaller then.
      if (g4.size() * 4 <= raster.samples.size()) {
        set_fax_data(image, std::move(g4), kFaxGroup4);
        return;
      }
      EncodedData flate = deflate_samples(raster, false);
      if (g4.size() < flate.bytes.size()) {
        set_fax_data(image, std::move(g4), kFaxGroup4);
      } else {
        image->data = std::move(flate);
      }
      return;
    }
  }
  image->data = deflate_samples(raster, predictors_pay(raster, indexed));
}

}  // namespace tessconv::pdfw
