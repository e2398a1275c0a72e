// Resource limits of the TIFF page importer.
#pragma once

#include <cstdint>

namespace tessconv::pdfw {

// The largest page the importer decodes: the bytes of its decoded samples (all channels, at the
// file's own bit depth, or 4 bytes a pixel where libtiff converts to RGBA). A page above it is
// refused rather than risking the memory of the run; 1 GiB holds an A3 sheet at 1200 dpi in RGB.
inline constexpr std::uint64_t kMaxDecodedPageBytes = std::uint64_t{1} << 30;

// The largest single block libtiff may allocate while reading a page (a crafted strip byte count
// must not make it reserve more than a page could ever need).
inline constexpr std::uint64_t kMaxLibtiffAllocation = kMaxDecodedPageBytes + (64u << 20);

// The most samples per pixel a page may have (colour channels plus extra samples).
inline constexpr int kMaxSamplesPerPixel = 16;

}  // namespace tessconv::pdfw
