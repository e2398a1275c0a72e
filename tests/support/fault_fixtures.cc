#include "support/fault_fixtures.h"

#include <sys/mount.h>

#include <random>

#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::test {
namespace {

std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint32_t get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}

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

}  // namespace

std::vector<std::uint64_t> append_gray_pages(
    const std::string& path, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  std::string b = file_exists(path) ? read_file(path) : std::string("II*\0\0\0\0\0", 8);
  if (b.size() < 8 || b.compare(0, 4, std::string("II*\0", 4)) != 0) return {};
  // Where the offset of the next directory goes: the header, or the last directory's link.
  std::size_t link = 4;
  for (std::uint32_t ifd = get32(b, 4); ifd != 0; ifd = get32(b, link)) {
    if (ifd + 2 > b.size()) return {};
    link = ifd + 2 + get16(b, ifd) * 12u;
    if (link + 4 > b.size()) return {};
  }
  std::vector<std::uint64_t> data_offsets;
  unsigned seed = 1;
  for (const auto& [width, height] : sizes) {
    if (b.size() % 2 != 0) b.push_back('\0');
    const std::uint64_t ifd = b.size();
    constexpr std::uint32_t kEntries = 9;
    const std::uint64_t data = ifd + 2 + kEntries * 12 + 4;
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height;
    if (data + bytes > 0xffffffffu) return {};
    put32(b, link, ifd);
    add16(b, kEntries);
    // tag, type (3 SHORT, 4 LONG), count 1, value: sorted by tag as TIFF requires.
    const std::uint32_t entries[kEntries][3] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8},
        {259, 3, 1},     {262, 3, 1},      {273, 4, static_cast<std::uint32_t>(data)},
        {277, 3, 1},     {278, 4, height}, {279, 4, static_cast<std::uint32_t>(bytes)},
    };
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
    link = b.size();
    add32(b, 0);
    std::mt19937 random(seed++);
    for (std::uint64_t row = 0; row < height; ++row) {
      for (std::uint64_t x = 0; x < width; ++x) {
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
  for (auto& byte : page.samples) byte = static_cast<std::uint8_t>(random());
  return write_tiff(path, {page});
}

MountedTmpfs::MountedTmpfs(const std::string& folder, const std::string& options)
    : folder_(folder) {
  mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

MountedTmpfs::~MountedTmpfs() {
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool MountedTmpfs::make_read_only() {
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
