/*
 * Builds TIFF fixtures byte by byte for the fault tests, plus a tmpfs mount and directory
 * listings. Each append reads the whole file, uses find_last_link to locate the place that holds
 * the last directory's next offset, pads to an even size, adds the new directory and its data,
 * patches that link and writes the file back. An empty or missing file is first given an 8-byte
 * header. append_inflating_page borrows one real Deflate block from libtiff through
 * deflated_zeros, while flat_jpeg codes its JPEG directly. A failed check returns before anything
 * is written.
 */
#include "support/fault_fixtures.h"

#include <sys/mount.h>
#include <tiffio.h>

#include <random>

#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::test {
namespace {

// Reads four bytes as little-endian, shifting in the highest byte first, so bytes 08 00 00 00 give
// 8.
std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint32_t get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}

// Overwrites four existing bytes with the low 32 bits of v, little-endian; callers use it to patch
// a link in place.
void put32(std::string& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void add16(std::string& b, std::uint32_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>((v >> 8) & 0xff));
}

void add32(std::string& b, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The place in `b` that holds the offset of the next directory: the header's, or the last
// directory's link. Starts a classic little-endian TIFF in an empty `b`; false for anything else.
// Directory entries (tag, type: 3 SHORT or 4 LONG, count, value or offset of the values), then
// the link to no next directory. A single SHORT sits left-justified in its value field.
template <std::size_t N>
void add_entries(std::string& b, const std::uint32_t (&entries)[N][4]) {
  // Entries are written in the array's order, so callers list them sorted by tag. A single SHORT
  // is followed by a zero SHORT to fill the four-byte value field. Anything else is written as one
  // LONG, including two SHORTs packed into one value.
  for (const auto& e : entries) {
    add16(b, e[0]);
    add16(b, e[1]);
    add32(b, e[2]);
    if (e[1] == 3 && e[2] == 1) {
      add16(b, e[3]);
      add16(b, 0);
    } else {
      add32(b, e[3]);
    }
  }
  // A zero link marks this as the last directory until a later append patches it.
  add32(b, 0);
}

bool find_last_link(std::string& b, std::size_t* link) {
  // An empty buffer becomes a header with "II" byte order, magic 42 and a first-directory offset
  // of 0, meaning no pages yet.
  if (b.empty()) b = std::string("II*\0\0\0\0\0", 8);
  if (b.size() < 8 || b.compare(0, 4, std::string("II*\0", 4)) != 0) return false;
  *link = 4;
  // Each directory's link sits after its count and entries, so one directory at offset 8 with 10
  // entries leaves link at 8 + 2 + 120 = 130. A directory or link past the end of the buffer
  // returns false.
  for (std::uint32_t ifd = get32(b, 4); ifd != 0; ifd = get32(b, *link)) {
    if (ifd + 2 > b.size()) return false;
    *link = ifd + 2 + get16(b, ifd) * 12u;
    if (*link + 4 > b.size()) return false;
  }
  return true;
}

// Deflate-compressed zeros for one strip of `bytes` bytes, as libtiff writes them.
std::string deflated_zeros(std::uint32_t width, std::uint32_t rows, std::uint16_t spp) {
  // Writes the strip through libtiff to a temporary file and reads it back raw. The result is
  // therefore libtiff's own Deflate output for width x rows x spp zero samples. Any libtiff
  // failure yields an empty string.
  TempDir dir;
  const std::string path = dir.file("block.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return "";
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width) * rows * spp);
  const bool written =
      TIFFWriteEncodedStrip(tif, 0, zeros.data(), static_cast<tmsize_t>(zeros.size())) >= 0;
  TIFFClose(tif);
  if (!written) return "";
  tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return "";
  std::string block(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)), '\0');
  const tmsize_t got = TIFFReadRawStrip(tif, 0, block.data(), static_cast<tmsize_t>(block.size()));
  TIFFClose(tif);
  return got > 0 ? block.substr(0, static_cast<std::size_t>(got)) : "";
}

}  // namespace

bool append_inflating_page(const std::string& path, std::uint32_t width, std::uint32_t length,
                           std::uint16_t spp, std::uint32_t rows_per_strip) {
  std::string b = file_exists(path) ? read_file(path) : std::string();
  std::size_t link = 0;
  if (!find_last_link(b, &link) || spp < 1 || rows_per_strip < 1) return false;
  const std::string block = deflated_zeros(width, rows_per_strip, spp);
  if (block.empty()) return false;
  // Rounds up, so a length of 100 in strips of 16 rows gives 7 strips.
  const std::uint32_t strips = (length + rows_per_strip - 1) / rows_per_strip;

  // TIFF directories start at even offsets, so an odd-sized file gets one pad byte.
  if (b.size() % 2 != 0) b.push_back('\0');
  constexpr std::uint32_t kEntries = 10;
  const std::uint64_t ifd = b.size();
  // After the directory come the BitsPerSample values, the strip offset array, the strip byte
  // count array and then the one compressed block.
  const std::uint64_t bits_at = ifd + 2 + kEntries * 12 + 4;
  // An odd spp adds two bytes, so the SHORT array takes a multiple of four bytes.
  const std::uint64_t offsets_at = bits_at + 2u * spp + (spp % 2 == 1 ? 2 : 0);
  const std::uint64_t counts_at = offsets_at + 4ull * strips;
  const std::uint64_t block_at = counts_at + 4ull * strips;
  // Classic TIFF offsets are 32-bit, so a layout ending past 4 GiB is refused before the buffer is
  // changed.
  if (block_at + block.size() > 0xffffffffu) return false;
  const std::uint32_t photometric = spp == 4 ? PHOTOMETRIC_SEPARATED
                                    : spp == 3 ? PHOTOMETRIC_RGB
                                               : PHOTOMETRIC_MINISBLACK;
  put32(b, link, ifd);
  add16(b, kEntries);
  // tag, type (3 SHORT, 4 LONG), count, value or offset of the values: sorted by tag.
  const std::uint32_t entries[kEntries][4] = {
      {256, 4, 1, width},
      {257, 4, 1, length},
      {258, 3, spp, spp <= 2 ? 8u | (spp == 2 ? 8u << 16 : 0u) : static_cast<std::uint32_t>(bits_at)},
      {259, 3, 1, COMPRESSION_ADOBE_DEFLATE},
      {262, 3, 1, photometric},
      {273, 4, strips, strips == 1 ? static_cast<std::uint32_t>(block_at)
                                   : static_cast<std::uint32_t>(offsets_at)},
      {277, 3, 1, spp},
      {278, 4, 1, rows_per_strip},
      {279, 4, strips, strips == 1 ? static_cast<std::uint32_t>(block.size())
                                   : static_cast<std::uint32_t>(counts_at)},
      {284, 3, 1, PLANARCONFIG_CONTIG},
  };
  // With spp 1 or 2, the bits per sample fit in the entry's own value field; for spp 2 two SHORTs
  // of 8 are packed as 8 | 8 << 16. With one strip, its offset and byte count fit there too.
  // Larger counts point at the arrays written below.
  add_entries(b, entries);
  // The SHORT array is written for every spp, even when the entry holds the values itself, so the
  // offsets computed above stay true.
  for (std::uint16_t i = 0; i < spp; ++i) add16(b, 8);
  if (spp % 2 == 1) add16(b, 0);
  // Every strip offset is block_at and every byte count is the block's size, so all strips decode
  // the same block of zeros.
  for (std::uint32_t i = 0; i < strips; ++i) add32(b, block_at);
  for (std::uint32_t i = 0; i < strips; ++i) add32(b, block.size());
  b += block;
  write_file(path, b);
  return true;
}

namespace {

// A baseline JPEG of width x length pixels, three components stored as they are (the page says
// RGB), every sample 128: every block's DC difference is 0 and it has no AC coefficient.
std::string flat_jpeg(std::uint32_t width, std::uint32_t length) {
  std::string j;
  const auto add_be16 = [&j](std::uint32_t v) {
    j.push_back(static_cast<char>((v >> 8) & 0xff));
    j.push_back(static_cast<char>(v & 0xff));
  };
  const auto marker = [&](std::uint8_t m, std::uint32_t length_field) {
    j.push_back(static_cast<char>(0xff));
    j.push_back(static_cast<char>(m));
    add_be16(length_field);
  };
  j += "\xff\xd8";  // SOI
  // Marker lengths count their own two bytes: 2 + 1 + 64 = 67 for the table id byte and its 64
  // steps.
  marker(0xdb, 67);  // DQT: table 0, every step 1
  j.push_back('\0');
  j.append(64, '\1');
  // The length is 2 + 1 + 2 + 2 + 1 + 3 x 3 = 17.
  marker(0xc0, 17);  // SOF0: 8 bits, three components, no subsampling, table 0
  j.push_back(8);
  add_be16(length);
  add_be16(width);
  j.push_back(3);
  for (char id = 1; id <= 3; ++id) j += std::string{id, '\x11', '\0'};
  // DHT: a DC table (class 0) and an AC table (class 1), each with the one code "0": for DC
  // difference category 0, and for the end of the block.
  for (const char table_class : {'\x00', '\x10'}) {
    // Each segment is 2 + 1 + 16 + 1 = 20 bytes: class and id, the counts of codes for lengths 1
    // to 16 (one code of length 1), and that code's symbol 0.
    marker(0xc4, 20);
    j.push_back(table_class);
    j.push_back(1);
    j.append(15, '\0');
    j.push_back('\0');
  }
  // The length is 2 + 1 + 3 x 2 + 3 = 12.
  marker(0xda, 12);  // SOS: the three components, tables 0, spectral range 0..63
  j.push_back(3);
  for (char id = 1; id <= 3; ++id) j += std::string{id, '\0'};
  j += std::string("\0\x3f\0", 3);
  // Counts the 8 x 8 tiles, rounded up, for each of the three components; 16 x 8 pixels give 3 x 2
  // x 1 = 6 blocks.
  const std::uint64_t blocks =
      3ull * ((width + 7) / 8) * ((length + 7) / 8);  // interleaved, one block each an MCU
  // Each block is a 1-bit DC code for difference 0 and a 1-bit end-of-block code, both 0 bits. So
  // 6 blocks take 12 bits: one zero byte and four bits over.
  const std::uint64_t bits = 2 * blocks;
  j.append(static_cast<std::size_t>(bits / 8), '\0');
  // Four bits over give 0x0F. Because the bit count is even, the padded byte holds at most six
  // ones and never becomes 0xFF. Zero bytes need no stuffing.
  if (bits % 8 != 0) j.push_back(static_cast<char>((1u << (8 - bits % 8)) - 1));  // 1-bit padding
  j += "\xff\xd9";  // EOI
  return j;
}

}  // namespace

bool append_flat_jpeg_page(const std::string& path, std::uint32_t width, std::uint32_t length) {
  std::string b = file_exists(path) ? read_file(path) : std::string();
  std::size_t link = 0;
  // The 65535 limits come from the 16-bit width and height fields of SOF0.
  if (!find_last_link(b, &link) || width < 1 || length < 1 || width > 65535 || length > 65535) {
    return false;
  }
  const std::string data = flat_jpeg(width, length);
  if (b.size() % 2 != 0) b.push_back('\0');
  constexpr std::uint32_t kEntries = 10;
  const std::uint64_t ifd = b.size();
  const std::uint64_t bits_at = ifd + 2 + kEntries * 12 + 4;
  // The three BitsPerSample SHORTs are written as four, so the JPEG data starts 8 bytes after
  // them.
  const std::uint64_t data_at = bits_at + 8;
  if (data_at + data.size() > 0xffffffffu) return false;
  put32(b, link, ifd);
  add16(b, kEntries);
  // tag, type (3 SHORT, 4 LONG), count, value or offset of the values: sorted by tag.
  const std::uint32_t entries[kEntries][4] = {
      {256, 4, 1, width},
      {257, 4, 1, length},
      {258, 3, 3, static_cast<std::uint32_t>(bits_at)},
      {259, 3, 1, COMPRESSION_JPEG},
      {262, 3, 1, PHOTOMETRIC_RGB},
      {273, 4, 1, static_cast<std::uint32_t>(data_at)},
      {277, 3, 1, 3},
      {278, 4, 1, length},
      {279, 4, 1, static_cast<std::uint32_t>(data.size())},
      {284, 3, 1, PLANARCONFIG_CONTIG},
  };
  add_entries(b, entries);
  // The fourth SHORT is 0 and only pads.
  for (int i = 0; i < 4; ++i) add16(b, i < 3 ? 8 : 0);
  b += data;
  write_file(path, b);
  return true;
}

std::vector<std::uint64_t> append_gray_pages(
    const std::string& path, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  std::string b = file_exists(path) ? read_file(path) : std::string();
  std::size_t link = 0;
  if (!find_last_link(b, &link)) return {};
  std::vector<std::uint64_t> data_offsets;
  // Each page gets the next seed, so pages differ from one another while every run writes the same
  // bytes.
  unsigned seed = 1;
  for (const auto& [width, height] : sizes) {
    if (b.size() % 2 != 0) b.push_back('\0');
    const std::uint64_t ifd = b.size();
    constexpr std::uint32_t kEntries = 9;
    const std::uint64_t data = ifd + 2 + kEntries * 12 + 4;
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height;
    // Returns before write_file, so the file stays unchanged even when earlier pages in the list
    // fitted.
    if (data + bytes > 0xffffffffu) return {};
    put32(b, link, ifd);
    add16(b, kEntries);
    // tag, type (3 SHORT, 4 LONG), count 1, value: sorted by tag as TIFF requires.
    const std::uint32_t entries[kEntries][3] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8},
        {259, 3, 1},     {262, 3, 1},      {273, 4, static_cast<std::uint32_t>(data)},
        {277, 3, 1},     {278, 4, height}, {279, 4, static_cast<std::uint32_t>(bytes)},
    };
    // Every entry here has count 1, so a SHORT sits in the first half of the value field.
    // RowsPerStrip equals the height, which puts all rows in one strip.
    for (const auto& e : entries) {
      add16(b, e[0]);
      add16(b, e[1]);
      add32(b, 1);
      if (e[1] == 3) {
        add16(b, e[2]);
        add16(b, 0);
      } else {
        add32(b, e[2]);
      }
    }
    // This new zero link is the one the next page, or a later append, patches.
    link = b.size();
    add32(b, 0);
    std::mt19937 random(seed++);
    for (std::uint64_t row = 0; row < height; ++row) {
      for (std::uint64_t x = 0; x < width; ++x) {
        // Each pixel is x + 3 x row plus four random low bits, modulo 256, so each row is a
        // shifted ramp with noise.
        b.push_back(static_cast<char>((x + row * 3 + (random() & 0x0f)) & 0xff));
      }
    }
    data_offsets.push_back(data);
  }
  write_file(path, b);
  return data_offsets;
}

bool write_noise_tiff(const std::string& path, std::uint32_t side, unsigned seed) {
  TiffPageSpec page;
  page.width = side;
  page.height = side;
  page.spp = 3;
  page.photometric = 2;  // RGB
  std::mt19937 random(seed);
  page.samples.resize(row_bytes(page) * side);
  // Random bytes leave nothing for a compressor to remove.
  for (auto& byte : page.samples) byte = static_cast<std::uint8_t>(random());
  return write_tiff(path, {page});
}

MountedTmpfs::MountedTmpfs(const std::string& folder, const std::string& options)
    : folder_(folder) {
  // Mounting needs privileges; a failure only leaves mounted_ false, and errno is not kept.
  mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

MountedTmpfs::~MountedTmpfs() {
  // MNT_DETACH unmounts lazily, so the unmount goes ahead even while files inside are still open.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool MountedTmpfs::make_read_only() {
  // Remounts the existing tmpfs in place with MS_RDONLY. Returns false when nothing was mounted or
  // the remount fails.
  return mounted_ &&
         mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

std::vector<std::string> hidden_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& n : list_dir(folder)) {
    if (n[0] == '.') names.push_back(n);
  }
  return names;
}

std::vector<std::string> visible_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& n : list_dir(folder)) {
    if (n[0] != '.') names.push_back(n);
  }
  return names;
}

}  // namespace tessconv::test
