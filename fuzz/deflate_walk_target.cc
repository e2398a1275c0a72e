// The deflate walker on raw deflate data, against zlib's inflate: both must accept the same
// streams, and for those agree on what they decode to and where they end.
#include <zlib.h>

#include <string>
#include <vector>

#include "codec/deflate_walk.h"
#include "fuzz_targets.h"

namespace tessconv::fuzz {

namespace {

// At most this many decoded bytes: beyond it the walker refuses, and zlib is stopped.
constexpr std::uint64_t kMaxDecoded = std::uint64_t{1} << 22;

struct Inflated {
  bool complete = false;
  std::uint64_t decoded = 0;
  std::size_t consumed = 0;
};

Inflated zlib_inflate(const std::uint8_t* data, std::size_t size) {
  Inflated result;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) report_fault("deflate walk: zlib cannot start");
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::vector<Bytef> sink(1 << 16);
  int r = Z_OK;
  while (r == Z_OK && z.total_out <= kMaxDecoded) {
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(sink.size());
    r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_BUF_ERROR && z.avail_in == 0) break;  // cut short
  }
  result.complete = r == Z_STREAM_END && z.total_out <= kMaxDecoded;
  result.decoded = z.total_out;
  result.consumed = z.total_in;
  inflateEnd(&z);
  return result;
}

}  // namespace

int deflate_walk_target(const std::uint8_t* data, std::size_t size) {
  pdfw::DeflateWalk walk;
  const bool walked = pdfw::walk_deflate(data, size, kMaxDecoded, &walk);
  const Inflated zlib = zlib_inflate(data, size);
  if (walked != zlib.complete) {
    report_fault(std::string("deflate walk: the walker ") + (walked ? "accepts" : "refuses") +
                 " a stream zlib " + (zlib.complete ? "accepts" : "refuses"));
  }
  if (!walked) return 0;
  if (walk.decoded != zlib.decoded) report_fault("deflate walk: decoded size differs from zlib's");
  if ((walk.end_bit + 7) / 8 != zlib.consumed) report_fault("deflate walk: the end differs from zlib's");
  if (walk.final_block_bit >= walk.end_bit) report_fault("deflate walk: final block after the end");
  return 0;
}

}  // namespace tessconv::fuzz
