// Reading and writing one scanline or encoded strip for the copy routines: true on success,
// false after the failure is reported through TIFFError with the name of the file concerned
// (as copy_routines.h promises for every routine).
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>

namespace tessconv {

bool read_row(TIFF* in, std::uint8_t* buffer, std::uint32_t row, std::uint16_t plane);
bool write_row(TIFF* out, std::uint8_t* buffer, std::uint32_t row, std::uint16_t plane);

// Encodes `size` bytes of samples at `data` as strip `strip`.
bool write_strip(TIFF* out, std::uint32_t strip, std::uint8_t* data, std::size_t size);

}  // namespace tessconv
