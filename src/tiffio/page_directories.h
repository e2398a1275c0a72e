// Which directories of a TIFF file are its pages.
//
// A directory whose NewSubfileType has bit 0 set (FILETYPE_REDUCEDIMAGE) holds a reduced-resolution
// version of another image of the file: an overview of a pyramid, a thumbnail. It is no page of
// its own, and a viewer shows none: page n of a file is its n-th full-resolution image, for the
// page count, the page loader and the old-style JPEG copy alike. A file without any
// full-resolution image (a thumbnail written alone) has nothing else to show; there every
// directory is a page.
#pragma once

#include <tiffio.h>

namespace tessconv::tiffio {

// Whether libtiff's current directory holds a reduced-resolution image.
bool is_reduced_resolution(TIFF* tif);

// Reads directories from libtiff's current one on, that one included, until one holds a
// full-resolution image. False when the chain ends first: then the file has no such image after
// the current directory (and none at all when it started from the first).
bool skip_reduced_resolution(TIFF* tif);

}  // namespace tessconv::tiffio
