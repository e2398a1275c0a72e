// CCITT fax rows (T.4 Group 3 1-D and 2-D, T.6 Group 4) read and written at the level of their
// changing elements: the column of each pixel whose colour differs from the one before it, the
// first pixel of a row counting as following a white one. No row of pixels is ever filled, so
// reading a page only to check it, or to find where its rows begin and end, is cheap.
//
// The reader is strict: it accepts data only as a conforming coder writes it (every code valid,
// every row exactly as wide as the page, no runs of length zero where coders write none, no
// uncompressed-mode extensions, nothing but fill, end-of-line or end-of-block codes after the last
// row). Such data decodes to the same pixels in every reader. Anything else is left to libtiff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/scratch_bytes.h"
#include "codec/bit_writer.h"

namespace tessconv::pdfw::fax {

// The changing elements of one row, ascending, each below the row's width.
using Changes = std::vector<std::uint32_t>;

// What reading a strip of Group 4 data found, for joining it to the strips around it.
struct G4Strip {
  std::uint64_t first_row_end = 0;  // bit just past the codes of the first row
  std::uint64_t end = 0;            // bit just past the codes of the last row
  Changes first_row;
  Changes last_row;
};

// Whether `data` holds exactly `rows` rows `width` pixels wide of Group 4 data, as above, bits
// most significant first. Fills `strip` when it is given.
bool read_g4(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
             G4Strip* strip = nullptr);

// The same for Group 3 data whose every row begins with an end-of-line code (after fill zeros,
// if any); 2-D data has the tag bit after each and must begin with a row coded alone.
bool read_g3(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows,
             bool two_d);

// Codes Group 3 strips (strip i: data[i], size[i] bytes, rows[i] rows, each as read_g3 accepts
// it) as one Group 4 stream of the same rows: each row in 2-D mode against the row above it,
// which T.6 makes a function of the two rows alone, so the stream is as short as any Group 4
// coder makes it. It has no end-of-block code (a reader told the rows stops after them) and ends
// with zero bits to a whole byte. False, `out` untouched, unless every strip reads so.
bool recode_g3_as_g4(const std::vector<const std::uint8_t*>& data,
                     const std::vector<std::size_t>& size, const std::vector<std::uint32_t>& rows,
                     std::uint32_t width, bool two_d, ScratchBytes* out);

// Codes row `row` in 2-D mode against the row above it, `above` (an empty list for the white
// row above a page).
void code_2d_row(const Changes& above, const Changes& row, std::uint32_t width, BitWriter* out);

// Joins Group 4 strips (strip i: data[i], size[i] bytes, rows[i] rows) into one stream by
// re-coding each strip's first row against the last row of the strip before it and copying the
// rest of the strips' codes bit for bit. False, `out` untouched, unless every strip reads as
// read_g4 accepts it.
bool join_g4_strips(const std::vector<const std::uint8_t*>& data,
                    const std::vector<std::size_t>& size, const std::vector<std::uint32_t>& rows,
                    std::uint32_t width, ScratchBytes* out);

// The joining step alone, for strips read_g4 has read (strips[i] from data[i]).
void write_g4_strips(const std::vector<const std::uint8_t*>& data,
                     const std::vector<G4Strip>& strips, std::uint32_t width,
                     ScratchBytes* out);

}  // namespace tessconv::pdfw::fax
