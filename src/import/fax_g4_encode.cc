#include "import/fax_g4_encode.h"

#include "import/tiff_file.h"

namespace tessconv::pdfw {

bool encode_g4(const SampleRaster& raster, ScratchBytes* out) {
  if (raster.channels != 1 || raster.bits != 1 || raster.width == 0 || raster.height == 0) {
    return false;
  }
  std::vector<std::uint8_t> file_bytes;
  TiffFile file;
  if (!file.open_memory(nullptr, &file_bytes, "w")) return false;
  TIFF* tif = file.tiff();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, raster.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, raster.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  // White-is-zero is the fax convention: the codec codes 1 bits as black runs.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, raster.height);
  const tmsize_t size = static_cast<tmsize_t>(raster.samples.size());
  if (TIFFWriteEncodedStrip(tif, 0, const_cast<std::uint8_t*>(raster.samples.data()), size) !=
      size) {
    return false;
  }
  // The strip is in the file now; its place is known before the directory is written.
  const std::uint64_t offset = TIFFGetStrileOffset(tif, 0);
  const std::uint64_t count = TIFFGetStrileByteCount(tif, 0);
  if (count == 0 || offset + count > file_bytes.size()) return false;
  out->assign(file_bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              file_bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
  return true;
}

}  // namespace tessconv::pdfw
