// The changing-element fax reader and coder against libtiff's fax codec: what libtiff codes our
// reader accepts, what we code libtiff decodes to the same pixels, Group 4 strips joined by us
// and Group 3 data coded as Group 4 decode to the page, and damaged data is refused.
#include "codec/fax_rows.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "import/fax_stream.h"
#include "support/pdf_image_check.h"
#include "support/scan_page_fixture.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw::fax {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TiffPageSpec;

// A bilevel page, 1 bits black (as a min-is-white TIFF stores it).
struct Raster {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes bits;  // rows of ceil(width / 8) bytes, padding bits 0
  std::size_t row_bytes() const { return (width + 7) / 8; }
  bool black(std::uint32_t x, std::uint32_t y) const {
    return ((bits[y * row_bytes() + x / 8] >> (7 - x % 8)) & 1) != 0;
  }
  void set_black(std::uint32_t x, std::uint32_t y) {
    bits[y * row_bytes() + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  Changes changes(std::uint32_t y) const {
    Changes c;
    bool colour = false;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (black(x, y) != colour) {
        c.push_back(x);
        colour = !colour;
      }
    }
    return c;
  }
};

Raster blank(std::uint32_t width, std::uint32_t height) {
  Raster r;
  r.width = width;
  r.height = height;
  r.bits.assign(r.row_bytes() * height, 0);
  return r;
}

// Rows of runs whose lengths mix the short ones of text with ones long enough for every make-up
// code, the extended ones and runs over 2560 included; every other row is the one above with its
// edges moved by up to four pixels, which 2-D coding codes in vertical and pass modes.
Raster runs_page(std::uint32_t width, std::uint32_t height, unsigned seed) {
  Raster r = blank(width, height);
  std::mt19937 rng(seed);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (y > 0 && y % 2 == 1) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const int shift = static_cast<int>(rng() % 9) - 4;
        const std::int64_t from = std::clamp<std::int64_t>(std::int64_t{x} + shift, 0, width - 1);
        if (r.black(static_cast<std::uint32_t>(from), y - 1) && rng() % 8 != 0) r.set_black(x, y);
      }
      continue;
    }
    bool colour = rng() % 2 == 0;  // some rows start black
    for (std::uint32_t x = 0; x < width;) {
      const auto kind = rng() % 10;
      std::uint32_t len = static_cast<std::uint32_t>(kind < 5   ? 1 + rng() % 4
                                                     : kind < 8 ? 1 + rng() % 200
                                                                : 1 + rng() % width);
      len = std::min(len, width - x);
      if (colour) {
        for (std::uint32_t k = 0; k < len; ++k) r.set_black(x + k, y);
      }
      x += len;
      colour = !colour;
    }
  }
  return r;
}

Raster noise_page(std::uint32_t width, std::uint32_t height, unsigned seed) {
  Raster r = blank(width, height);
  std::mt19937 rng(seed);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (rng() % 2 == 0) r.set_black(x, y);
    }
  }
  return r;
}

Raster scan_page(std::uint32_t width, std::uint32_t height) {
  TiffPageSpec s;
  s.width = width;
  s.height = height;
  s.bits = 1;
  s.photometric = PHOTOMETRIC_MINISWHITE;
  Raster r = blank(width, height);
  r.bits = test::scan_like_samples(s);
  // Clear padding bits, which the pattern may set.
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = width; x < r.row_bytes() * 8; ++x) {
      r.bits[y * r.row_bytes() + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
    }
  }
  return r;
}

// Rows of nothing but edge cases: all white, all black, one black pixel at either end, pixels
// alternating, black from the first pixel.
Raster edge_rows_page(std::uint32_t width) {
  const std::vector<std::function<bool(std::uint32_t)>> rows = {
      [](std::uint32_t) { return false; },
      [](std::uint32_t) { return true; },
      [](std::uint32_t x) { return x == 0; },
      [width](std::uint32_t x) { return x + 1 == width; },
      [](std::uint32_t x) { return x % 2 == 0; },
      [](std::uint32_t x) { return x % 2 == 1; },
      [](std::uint32_t) { return true; },
      [](std::uint32_t x) { return x < 3; },
      [](std::uint32_t) { return false; },
      [width](std::uint32_t x) { return x > width / 2; },
  };
  Raster r = blank(width, static_cast<std::uint32_t>(rows.size()));
  for (std::uint32_t y = 0; y < r.height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (rows[y](x)) r.set_black(x, y);
    }
  }
  return r;
}

struct Page {
  const char* name;
  Raster raster;
};

std::vector<Page> pages() {
  return {
      {"scan-like", scan_page(1001, 150)},
      {"runs", runs_page(6000, 40, 7)},
      {"noise", noise_page(333, 30, 3)},
      {"edge rows", edge_rows_page(77)},
      {"edge rows, one pixel wide", edge_rows_page(1)},
  };
}

// The page written by libtiff's fax coder: each strip's stored bytes.
std::vector<Bytes> libtiff_strips(const Raster& r, std::uint16_t compression, std::uint32_t t4_options,
                                  std::uint32_t rows_per_strip) {
  test::TempDir dir;
  const std::string path = dir.file("fax.tif");
  TiffPageSpec s;
  s.width = r.width;
  s.height = r.height;
  s.bits = 1;
  s.photometric = PHOTOMETRIC_MINISWHITE;
  s.compression = compression;
  s.rows_per_strip = rows_per_strip;
  s.samples = r.bits;
  if (compression == COMPRESSION_CCITTFAX3) {
    s.extra_tags = [t4_options](TIFF* tif) { TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, t4_options); };
  }
  EXPECT_TRUE(test::write_tiff(path, {s}));
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  std::vector<Bytes> strips;
  if (tif == nullptr) return strips;
  for (std::uint32_t k = 0; k < TIFFNumberOfStrips(tif); ++k) {
    Bytes b(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, k)));
    TIFFReadRawStrip(tif, k, b.data(), static_cast<tmsize_t>(b.size()));
    strips.push_back(std::move(b));
  }
  TIFFClose(tif);
  return strips;
}

std::uint32_t strip_rows(const Raster& r, std::uint32_t rows_per_strip, std::size_t k) {
  return std::min<std::uint32_t>(rows_per_strip, r.height - static_cast<std::uint32_t>(k) * rows_per_strip);
}

// What libtiff decodes a Group 4 stream of the page's size to.
Bytes libtiff_decodes(const Raster& r, const ScratchBytes& coded) {
  PdfImage image;
  image.width = r.width;
  image.height = r.height;
  set_fax_data(&image, coded);
  Bytes samples;
  std::string error;
  EXPECT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
  return samples;
}

TEST(FaxCodec, ReadsWhatLibtiffCodes) {
  for (const Page& p : pages()) {
    SCOPED_TRACE(p.name);
    const Raster& r = p.raster;
    for (const std::uint32_t rps : {r.height, 7U, 1U}) {
      SCOPED_TRACE("rows per strip " + std::to_string(rps));
      const std::vector<Bytes> g4 = libtiff_strips(r, COMPRESSION_CCITTFAX4, 0, rps);
      for (std::size_t k = 0; k < g4.size(); ++k) {
        G4Strip found;
        ASSERT_TRUE(read_g4(g4[k].data(), g4[k].size(), r.width, strip_rows(r, rps, k), &found)) << "strip " << k;
        const std::uint32_t first = static_cast<std::uint32_t>(k) * rps;
        EXPECT_EQ(found.first_row, r.changes(first));
        EXPECT_EQ(found.last_row, r.changes(first + strip_rows(r, rps, k) - 1));
        EXPECT_LE(found.end, g4[k].size() * 8);
      }
      for (const std::uint32_t options : {0U, unsigned{GROUP3OPT_2DENCODING}, unsigned{GROUP3OPT_FILLBITS},
                                          unsigned{GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS}}) {
        const bool two_d = (options & GROUP3OPT_2DENCODING) != 0;
        const std::vector<Bytes> g3 = libtiff_strips(r, COMPRESSION_CCITTFAX3, options, rps);
        for (std::size_t k = 0; k < g3.size(); ++k) {
          EXPECT_TRUE(read_g3(g3[k].data(), g3[k].size(), r.width, strip_rows(r, rps, k), two_d))
              << "Group 3 options " << options << " strip " << k;
        }
      }
    }
  }
}

TEST(FaxCodec, RowsWeCodeDecodeToThePage) {
  for (const Page& p : pages()) {
    SCOPED_TRACE(p.name);
    const Raster& r = p.raster;
    ScratchBytes coded;
    BitWriter w(&coded);
    Changes above;
    for (std::uint32_t y = 0; y < r.height; ++y) {
      const Changes row = r.changes(y);
      code_2d_row(above, row, r.width, &w);
      above = row;
    }
    w.finish();
    EXPECT_TRUE(libtiff_decodes(r, coded) == r.bits);
    EXPECT_TRUE(read_g4(coded.data(), coded.size(), r.width, r.height));
  }
}

TEST(FaxCodec, JoinedGroup4StripsDecodeToThePage) {
  for (const Page& p : pages()) {
    SCOPED_TRACE(p.name);
    const Raster& r = p.raster;
    for (const std::uint32_t rps : {1U, 2U, 7U, 64U}) {
      SCOPED_TRACE("rows per strip " + std::to_string(rps));
      const std::vector<Bytes> strips = libtiff_strips(r, COMPRESSION_CCITTFAX4, 0, rps);
      std::vector<const std::uint8_t*> data;
      std::vector<std::size_t> sizes;
      std::vector<std::uint32_t> rows;
      for (std::size_t k = 0; k < strips.size(); ++k) {
        data.push_back(strips[k].data());
        sizes.push_back(strips[k].size());
        rows.push_back(strip_rows(r, rps, k));
      }
      ScratchBytes joined;
      ASSERT_TRUE(join_g4_strips(data, sizes, rows, r.width, &joined));
      EXPECT_TRUE(libtiff_decodes(r, joined) == r.bits);
      EXPECT_TRUE(read_g4(joined.data(), joined.size(), r.width, r.height));
    }
  }
}

// Rows coded against every kind of row above read back as themselves: rows that repeat the row
// above (runs of vertical mode 0 codes of every length, which the reader takes many at a time,
// up to and past the end of the row above), rows whose changes move by up to four pixels (the
// other vertical modes, pass and horizontal modes) after such runs, rows ending close to the
// width or starting black, on widths from 1 pixel up.
TEST(FaxCodec, RowsOfEveryShapeReadBack) {
  std::mt19937 rng(23);
  int pages = 0;
  for (std::uint32_t width = 1; width <= 200; width += width < 40 ? 1 : 23) {
    for (int kind = 0; kind < 12; ++kind) {
      // Row 0: changes every `gap` pixels from `first` on (kind 0: none; later kinds random).
      std::vector<Changes> rows(1);
      const std::uint32_t gap = 1 + static_cast<std::uint32_t>(kind % 4);
      for (std::uint32_t x = static_cast<std::uint32_t>(kind / 4) % 2; kind != 0 && x < width; x += gap) {
        if (kind < 8 || rng() % 3 != 0) rows[0].push_back(x);
      }
      // Then: the same row (runs of vertical mode 0), the row moved, the same row again, a row
      // with changes dropped and added, and the row above once more.
      rows.push_back(rows[0]);
      Changes moved;
      for (const std::uint32_t c : rows[0]) {
        const std::int64_t to = std::int64_t{c} + static_cast<int>(rng() % 9) - 4;
        if (to >= 0 && to < width && (moved.empty() || to > moved.back())) moved.push_back(static_cast<std::uint32_t>(to));
      }
      rows.push_back(moved);
      rows.push_back(moved);
      Changes mixed;
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool was = std::binary_search(moved.begin(), moved.end(), x);
        if (was != (rng() % 16 == 0)) mixed.push_back(x);
      }
      rows.push_back(mixed);
      rows.push_back(moved);
      // Each row read as the last of a strip of the rows up to it.
      for (std::size_t height = 1; height <= rows.size(); ++height) {
        ScratchBytes coded;
        BitWriter w(&coded);
        Changes above;
        for (std::size_t y = 0; y < height; ++y) {
          code_2d_row(above, rows[y], width, &w);
          above = rows[y];
        }
        w.finish();
        const auto h = static_cast<std::uint32_t>(height);
        G4Strip found;
        ASSERT_TRUE(read_g4(coded.data(), coded.size(), width, h, &found))
            << "width " << width << " kind " << kind << " rows " << height;
        EXPECT_EQ(found.first_row, rows[0]) << "width " << width << " kind " << kind;
        EXPECT_EQ(found.last_row, rows[height - 1]) << "width " << width << " kind " << kind << " rows " << height;
        EXPECT_TRUE(read_g4(coded.data(), coded.size(), width, h));
        ++pages;
      }
    }
  }
  EXPECT_GT(pages, 1000);
}

// A strip cut short anywhere is refused, unless what the cut takes away is only (part of) the
// end-of-block code after the rows.
TEST(FaxCodec, CutShortAnywhereIsRefusedUnlessOnlyTheEndGoes) {
  for (const Page& p : pages()) {
    SCOPED_TRACE(p.name);
    const Raster& r = p.raster;
    const Bytes g4 = libtiff_strips(r, COMPRESSION_CCITTFAX4, 0, r.height)[0];
    G4Strip whole;
    ASSERT_TRUE(read_g4(g4.data(), g4.size(), r.width, r.height, &whole));
    for (std::size_t size = 0; size <= g4.size(); ++size) {
      // A copy of just that size, so that nothing past it can be read.
      const Bytes cut(g4.begin(), g4.begin() + static_cast<std::ptrdiff_t>(size));
      EXPECT_EQ(read_g4(cut.data(), cut.size(), r.width, r.height), size * 8 >= whole.end) << size;
    }
  }
}

// Group 3 data in any layout comes out as the very bits libtiff's Group 4 coder writes for the
// page (T.6 leaves a coder no choice), less its end-of-block code: 24 bits, which always leave
// three whole bytes.
TEST(FaxCodec, Group3RecodedIsGroup4WithoutEndOfBlock) {
  for (const Page& p : pages()) {
    SCOPED_TRACE(p.name);
    const Raster& r = p.raster;
    Bytes want = libtiff_strips(r, COMPRESSION_CCITTFAX4, 0, r.height)[0];
    ASSERT_GT(want.size(), 3u);
    want.resize(want.size() - 3);
    for (const std::uint32_t rps : {r.height, 7U, 1U}) {
      for (const std::uint32_t options : {0U, unsigned{GROUP3OPT_2DENCODING}, unsigned{GROUP3OPT_FILLBITS},
                                          unsigned{GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS}}) {
        SCOPED_TRACE("rows per strip " + std::to_string(rps) + ", Group 3 options " + std::to_string(options));
        const std::vector<Bytes> g3 = libtiff_strips(r, COMPRESSION_CCITTFAX3, options, rps);
        std::vector<const std::uint8_t*> data;
        std::vector<std::size_t> sizes;
        std::vector<std::uint32_t> rows;
        for (std::size_t k = 0; k < g3.size(); ++k) {
          data.push_back(g3[k].data());
          sizes.push_back(g3[k].size());
          rows.push_back(strip_rows(r, rps, k));
        }
        ScratchBytes coded;
        ASSERT_TRUE(recode_g3_as_g4(data, sizes, rows, r.width, (options & GROUP3OPT_2DENCODING) != 0, &coded));
        EXPECT_TRUE(coded == want);
        EXPECT_TRUE(libtiff_decodes(r, coded) == r.bits);
      }
    }
  }
}

// Bits written most significant first, "0"/"1" characters (spaces ignored), zeros to a byte.
Bytes bit_string(const std::string& s) {
  Bytes out;
  int n = 0;
  for (const char c : s) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

// 2-D rows of Group 3 data coded otherwise than T.6 codes them still decode to their rows, and
// are coded afresh rather than copied: the stream is the one a conforming coder writes.
TEST(FaxCodec, Group3RowsCodedOtherwiseAreCodedAfresh) {
  const std::string eol = "000000000001 ";
  struct Case {
    const char* name;
    std::uint32_t width;
    std::string g3;
    std::vector<Changes> rows;
  };
  const Case cases[] = {
      // A white row, then the same row in horizontal mode (white 16, black 0) where vertical
      // mode 0 is due.
      {"horizontal where vertical is due", 16, eol + "1 101010 " + eol + "0 001 101010 0000110111", {{}, {}}},
      // A white row, a row white to 2600 then black in horizontal mode with its white run's
      // make-up codes as 1792 + 768 (not 2560), then the same row again in vertical modes.
      {"make-up codes not as coders write them", 3000,
       eol + "1 000000011111 00110111 01011001 " + eol +
           "0 001 00000001000 011001101 00101001 000000110100 0000010111 " + eol + "0 1 1",
       {{}, {2600}, {2600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes g3 = bit_string(c.g3);
    const auto height = static_cast<std::uint32_t>(c.rows.size());
    ASSERT_TRUE(read_g3(g3.data(), g3.size(), c.width, height, true));
    ScratchBytes want;
    BitWriter w(&want);
    Changes above;
    for (const Changes& row : c.rows) {
      code_2d_row(above, row, c.width, &w);
      above = row;
    }
    w.finish();
    ScratchBytes coded;
    ASSERT_TRUE(recode_g3_as_g4({g3.data()}, {g3.size()}, {height}, c.width, true, &coded));
    EXPECT_TRUE(coded == Bytes(want.begin(), want.end()));
    Raster r = blank(c.width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
      bool black = false;
      std::size_t k = 0;
      for (std::uint32_t x = 0; x < c.width; ++x) {
        if (k < c.rows[y].size() && c.rows[y][k] == x) {
          black = !black;
          ++k;
        }
        if (black) r.set_black(x, y);
      }
    }
    EXPECT_TRUE(libtiff_decodes(r, coded) == r.bits);
  }
}

TEST(FaxCodec, BitsCopiedAtAnyOffsets) {
  std::mt19937 rng(11);
  Bytes source(40);
  for (auto& b : source) b = static_cast<std::uint8_t>(rng());
  const auto bit = [](const auto& d, std::uint64_t i) { return (d[i / 8] >> (7 - i % 8)) & 1; };
  for (int lead = 0; lead < 8; ++lead) {
    for (const std::uint64_t from : {0U, 3U, 8U, 13U}) {
      for (const std::uint64_t to : {from, from + 1, from + 7, from + 8, from + 100, std::uint64_t{320}}) {
        ScratchBytes out;
        BitWriter w(&out);
        w.put(0x5A >> (8 - lead), lead);
        w.copy(source.data(), from, to);
        w.finish();
        ASSERT_EQ(out.size(), (lead + (to - from) + 7) / 8);
        for (std::uint64_t i = 0; i < to - from; ++i) {
          ASSERT_EQ(bit(out, lead + i), bit(source, from + i)) << lead << " " << from << " " << to << " " << i;
        }
        for (std::uint64_t i = lead + (to - from); i < out.size() * 8; ++i) ASSERT_EQ(bit(out, i), 0);
      }
    }
  }
}

// After the last row, end-of-line codes behind any amount of fill (an end-of-page code) are
// accepted wherever their bits fall in the reader's word.
TEST(FaxCodec, EndOfPageAfterAnyFill) {
  const Raster r = scan_page(203, 20);
  for (const bool two_d : {false, true}) {
    const Bytes strip =
        libtiff_strips(r, COMPRESSION_CCITTFAX3, two_d ? unsigned{GROUP3OPT_2DENCODING} : 0U, r.height)[0];
    for (int fill = 0; fill < 70; ++fill) {
      ScratchBytes data;
      BitWriter w(&data);
      w.copy(strip.data(), 0, strip.size() * 8);
      for (int eol = 0; eol < 6; ++eol) {
        for (int z = fill; z > 0; z -= std::min(z, 32)) w.put(0, std::min(z, 32));
        w.put(1, 12);
        if (two_d) w.put(1, 1);
      }
      w.finish();
      EXPECT_TRUE(read_g3(data.data(), data.size(), r.width, r.height, two_d)) << fill << (two_d ? " 2-D" : " 1-D");
      data.push_back(0x0F);  // a code, not fill, after the end of the page
      EXPECT_FALSE(read_g3(data.data(), data.size(), r.width, r.height, two_d)) << fill;
    }
  }
}

// Data a conforming coder does not write is refused, however libtiff might read it.
TEST(FaxCodec, RefusesDamagedData) {
  const Raster r = scan_page(300, 120);
  const Bytes g4 = libtiff_strips(r, COMPRESSION_CCITTFAX4, 0, r.height)[0];
  const Bytes g3 = libtiff_strips(r, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, r.height)[0];
  ASSERT_TRUE(read_g4(g4.data(), g4.size(), r.width, r.height));
  ASSERT_TRUE(read_g3(g3.data(), g3.size(), r.width, r.height, true));
  struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
  };
  const Damage damages[] = {
      {"bits flipped", [](Bytes& d) { for (std::size_t k = d.size() / 2; k < d.size() / 2 + 3; ++k) d[k] ^= 0xFF; }},
      {"zeros at the end", [](Bytes& d) { for (std::size_t k = 2 * d.size() / 3; k < d.size(); ++k) d[k] = 0; }},
      {"cut short", [](Bytes& d) { d.resize(d.size() / 2); }},
      {"last byte gone", [](Bytes& d) { d.pop_back(); d.pop_back(); d.pop_back(); d.pop_back(); }},
      {"data after the rows", [](Bytes& d) { d.push_back(0x5A); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes a = g4;
    damage.apply(a);
    EXPECT_FALSE(read_g4(a.data(), a.size(), r.width, r.height));
    Bytes b = g3;
    damage.apply(b);
    EXPECT_FALSE(read_g3(b.data(), b.size(), r.width, r.height, true));
    ScratchBytes out = {1, 2, 3};
    EXPECT_FALSE(recode_g3_as_g4({b.data()}, {b.size()}, {r.height}, r.width, true, &out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
  }
  // The right data read with the wrong page size.
  EXPECT_FALSE(read_g4(g4.data(), g4.size(), r.width + 1, r.height));
  EXPECT_FALSE(read_g4(g4.data(), g4.size(), r.width, r.height + 1));
  EXPECT_FALSE(read_g4(g4.data(), g4.size(), r.width, r.height - 1));
  EXPECT_FALSE(read_g3(g3.data(), g3.size(), r.width, r.height, false));
  // A join of strips one of which is damaged is refused whole.
  const std::vector<Bytes> strips = libtiff_strips(r, COMPRESSION_CCITTFAX4, 0, 16);
  std::vector<const std::uint8_t*> data;
  std::vector<std::size_t> sizes;
  std::vector<std::uint32_t> rows;
  for (std::size_t k = 0; k < strips.size(); ++k) {
    data.push_back(strips[k].data());
    sizes.push_back(k == 3 ? strips[k].size() / 2 : strips[k].size());
    rows.push_back(strip_rows(r, 16, k));
  }
  ScratchBytes out = {1, 2, 3};
  EXPECT_FALSE(join_g4_strips(data, sizes, rows, r.width, &out));
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace tessconv::pdfw::fax
