// Walking the blocks of a deflate stream (RFC 1951) without producing its output: how many bytes
// it decodes to and where its final block lies, which is what joining zlib streams bit by bit
// needs. zlib can only find block boundaries by inflating everything; reading the Huffman codes
// alone is several times faster and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessconv::pdfw {

struct DeflateWalk {
  std::uint64_t decoded = 0;         // bytes the stream decodes to
  std::uint64_t final_block_bit = 0;  // bit position of the final block's header (its BFINAL bit)
  std::uint64_t end_bit = 0;         // bit position just past the final block
};

// Walks the raw deflate data at `data` (bit 0 = the least significant bit of data[0]). False
// when the data is not a complete, well-formed deflate stream as zlib would accept it (bad
// block types, over-subscribed or incomplete codes, distances before the start), or decodes to
// more than `max_decoded` bytes.
bool walk_deflate(const std::uint8_t* data, std::size_t size, std::uint64_t max_decoded,
                  DeflateWalk* walk);

}  // namespace tessconv::pdfw
