// Fixtures for the fault tests: TIFF files laid out so that they can be cut at a known place,
// incompressible pages, and small file systems of their own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessconv::test {

// Appends 8-bit grey, uncompressed, one-strip pages of the given sizes (width, height) to the
// classic little-endian TIFF at `path`, each as its directory followed by its pixel data, linked
// after the file's last page. A file that does not exist yet is started. Returns the offset of
// each new page's pixel data (cutting the file there leaves the page counted but unloadable, and
// the pages after it gone); empty on failure.
std::vector<std::uint64_t> append_gray_pages(
    const std::string& path, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes);

// Appends, like append_gray_pages, one hostile page: width x length pixels of `spp` 8-bit
// samples, Deflate-compressed in strips of `rows_per_strip` rows that all point at the same small
// compressed block of zeros. The file stays small while its page decodes to width x length x spp
// bytes (100000 x 100000 x 4: 40 GB from a few kilobytes).
bool append_inflating_page(const std::string& path, std::uint32_t width, std::uint32_t length,
                           std::uint16_t spp, std::uint32_t rows_per_strip);

// Appends, like append_gray_pages, one page of width x length RGB pixels of one grey (128),
// JPEG-compressed in one strip, whose data is written here rather than coded: its Huffman tables
// have one code each, so that every 8 x 8 block takes two bits. 20000 x 20000 pixels (1.2 GB of
// samples) come to 4.7 MB, written in a moment. Both dimensions at most 65535.
bool append_flat_jpeg_page(const std::string& path, std::uint32_t width, std::uint32_t length);

// One page of RGB noise, side x side pixels: its PDF is as large as its samples.
bool write_noise_tiff(const std::string& path, std::uint32_t side, unsigned seed = 7);

// A tmpfs mounted on `folder` for the lifetime of the object (root only). mounted() is false
// where mounting is not allowed; tests then skip.
class MountedTmpfs {
 public:
  MountedTmpfs(const std::string& folder, const std::string& options);
  ~MountedTmpfs();
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  // Makes the file system read-only.
  bool make_read_only();

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Names in `folder` that begin with "." (hidden), and the others.
std::vector<std::string> hidden_names(const std::string& folder);
std::vector<std::string> visible_names(const std::string& folder);

}  // namespace tessconv::test
