// The tags a copied page carries: the copied-tag table, orientation, page numbers, ink names,
// transfer functions, colour maps, ICC profiles and the rows per strip of the copy.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <cstring>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "support/tiff_fixture.h"
#include "support/tiffcopy_fixture.h"
#include "tiffcopy/page_copier.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

using namespace std::string_literals;

using TagSetter = std::function<void(TIFF*)>;

// Writes one page of 8-bit samples in one strip, after `tags` has set the page's own tags.
void write_page(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t spp,
                std::uint16_t photometric, const TagSetter& tags) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // RowsPerStrip equal to the height makes the page a single strip, so strip 0 written below holds
  // every sample.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  // The page's own tags are set after the base fields and before any data is written, because
  // libtiff fixes a directory's tags once the first strip goes out.
  if (tags) tags(tif);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * height * spp);
  // The bytes follow i * 37 + 11 truncated to 8 bits (i = 0 gives 11, i = 1 gives 48, i = 7 gives
  // 270, stored as 14), so a sample copied to the wrong place changes the decoded comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // An ASSERT inside this void helper returns only from the helper, so the calling test goes on
  // after a failed write.
  ASSERT_GE(TIFFWriteEncodedStrip(tif, 0, data.data(), static_cast<tmsize_t>(data.size())), 0);
  ASSERT_TRUE(TIFFWriteDirectory(tif));
}

void write_pages(const std::string& path, std::uint16_t spp, std::uint16_t photometric,
                 const std::vector<TagSetter>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  // Each setter in `pages` becomes one 6 x 4 page with the same samples per pixel and photometric.
  for (const TagSetter& tags : pages) write_page(tif, 6, 4, spp, photometric, tags);
  TIFFClose(tif);
}

// Copies every page of `source` into `copy` with `copier`.
Extraction extract(const std::string& source, const std::string& copy, PageCopier& copier) {
  platform::Platform& os = platform::current();
  const std::optional<TiffPageCount> count = count_tiff_pages(os, source);
  // When the source cannot be counted, zero pages are requested instead of giving up before
  // extraction.
  return extract_tiff_pages(os, copier, source, copy, count ? count->pages : 0, {});
}

Extraction extract(const std::string& source, const std::string& copy) {
  // A fresh copier per call, so page numbering and the decided layout start anew for each
  // extraction made this way.
  PageCopier copier;
  return extract(source, copy, copier);
}

// A tag of the copied-tag table as text, read with the types libtiff hands it out in.
std::string tag_text(TIFF* tif, std::uint32_t tag) {
  std::ostringstream s;
  switch (tag) {
    case TIFFTAG_SUBFILETYPE: {
      std::uint32_t v = 0;
      if (TIFFGetField(tif, tag, &v)) s << v;
      break;
    }
    case TIFFTAG_THRESHHOLDING:
    case TIFFTAG_MINSAMPLEVALUE:
    case TIFFTAG_MAXSAMPLEVALUE:
    case TIFFTAG_RESOLUTIONUNIT:
    case TIFFTAG_INKSET:
    case TIFFTAG_SAMPLEFORMAT:
    case TIFFTAG_YCBCRPOSITIONING: {
      std::uint16_t v = 0;
      if (TIFFGetField(tif, tag, &v)) s << v;
      break;
    }
    case TIFFTAG_HALFTONEHINTS:
    case TIFFTAG_DOTRANGE:
    case TIFFTAG_YCBCRSUBSAMPLING: {
      std::uint16_t a = 0;
      std::uint16_t b = 0;
      if (TIFFGetField(tif, tag, &a, &b)) s << a << ' ' << b;
      break;
    }
    case TIFFTAG_XRESOLUTION:
    case TIFFTAG_YRESOLUTION:
    case TIFFTAG_XPOSITION:
    case TIFFTAG_YPOSITION: {
      float v = 0;
      if (TIFFGetField(tif, tag, &v)) s << v;
      break;
    }
    case TIFFTAG_WHITEPOINT:
    case TIFFTAG_PRIMARYCHROMATICITIES:
    case TIFFTAG_YCBCRCOEFFICIENTS:
    case TIFFTAG_REFERENCEBLACKWHITE: {
      // WhitePoint holds 2 values, YCbCrCoefficients 3, PrimaryChromaticities and
      // ReferenceBlackWhite 6.
      const int n = tag == TIFFTAG_WHITEPOINT ? 2 : tag == TIFFTAG_YCBCRCOEFFICIENTS ? 3 : 6;
      float* v = nullptr;
      if (TIFFGetField(tif, tag, &v)) {
        // Values are written with a trailing space each, which is harmless because both sides of
        // the comparison are formatted the same way.
        for (int i = 0; i < n; ++i) s << v[i] << ' ';
      }
      break;
    }
    case TIFFTAG_EXTRASAMPLES: {
      std::uint16_t n = 0;
      std::uint16_t* v = nullptr;
      if (TIFFGetField(tif, tag, &n, &v)) {
        for (int i = 0; i < n; ++i) s << v[i] << ' ';
      }
      break;
    }
    case TIFFTAG_SMINSAMPLEVALUE:
    case TIFFTAG_SMAXSAMPLEVALUE:
    case TIFFTAG_STONITS: {
      double v = 0;
      if (TIFFGetField(tif, tag, &v)) s << v;
      break;
    }
    default: {
      char* text = nullptr;
      // String tags such as DocumentName or Software fall through to here.
      if (TIFFGetField(tif, tag, &text)) s << text;
      break;
    }
  }
  return s.str();
}

// CopyFiles supplies the source_, copy_ and dir_ paths the tests below write to.
class CopiedTags : public testing::Test, protected test::CopyFiles {};

// One RGB page with an alpha sample carries a value for every tag in copied_tags. After the copy,
// each tag's text in the copy must equal the source's, and the samples must decode the same.
TEST_F(CopiedTags, EveryTableTagRoundTrips) {
  const float white_point[2] = {0.3127f, 0.329f};
  const float primaries[6] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
  const float coefficients[3] = {0.299f, 0.587f, 0.114f};
  const float black_white[6] = {0, 255, 128, 255, 128, 255};
  // The fourth sample per pixel is declared as unassociated alpha, so RGB with spp 4 is a
  // consistent page.
  const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  write_pages(source_, 4, PHOTOMETRIC_RGB, {[&](TIFF* t) {
                TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
                TIFFSetField(t, TIFFTAG_THRESHHOLDING, 2);
                TIFFSetField(t, TIFFTAG_DOCUMENTNAME, "document");
                TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "description");
                TIFFSetField(t, TIFFTAG_MAKE, "make");
                TIFFSetField(t, TIFFTAG_MODEL, "model");
                TIFFSetField(t, TIFFTAG_MINSAMPLEVALUE, 3);
                TIFFSetField(t, TIFFTAG_MAXSAMPLEVALUE, 250);
                // Float tags such as the resolutions are passed as double, since variadic
                // arguments promote float and libtiff reads them back as double.
                TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.5);
                TIFFSetField(t, TIFFTAG_YRESOLUTION, 75.25);
                TIFFSetField(t, TIFFTAG_PAGENAME, "page name");
                TIFFSetField(t, TIFFTAG_XPOSITION, 1.5);
                TIFFSetField(t, TIFFTAG_YPOSITION, 2.25);
                TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
                TIFFSetField(t, TIFFTAG_SOFTWARE, "software");
                // Any fixed string of DateTime's form does; it is only compared between source and
                // copy.
                TIFFSetField(t, TIFFTAG_DATETIME, "2024:01:02 03:04:05");
                TIFFSetField(t, TIFFTAG_ARTIST, "artist");
                TIFFSetField(t, TIFFTAG_HOSTCOMPUTER, "host");
                TIFFSetField(t, TIFFTAG_WHITEPOINT, white_point);
                TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
                TIFFSetField(t, TIFFTAG_HALFTONEHINTS, 10, 240);
                TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK);
                TIFFSetField(t, TIFFTAG_DOTRANGE, 3, 250);
                TIFFSetField(t, TIFFTAG_TARGETPRINTER, "printer");
                TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
                TIFFSetField(t, TIFFTAG_YCBCRCOEFFICIENTS, coefficients);
                TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 1);
                TIFFSetField(t, TIFFTAG_YCBCRPOSITIONING, YCBCRPOSITION_COSITED);
                TIFFSetField(t, TIFFTAG_REFERENCEBLACKWHITE, black_white);
                TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
                // SMinSampleValue, SMaxSampleValue and StoNits are read back as double by
                // tag_text, and are set from double literals here.
                TIFFSetField(t, TIFFTAG_SMINSAMPLEVALUE, 1.0);
                TIFFSetField(t, TIFFTAG_SMAXSAMPLEVALUE, 200.0);
                TIFFSetField(t, TIFFTAG_STONITS, 400.5);
              }});
  ASSERT_EQ(extract(source_, copy_), Extraction::pages_copied);

  TIFF* source = TIFFOpen(source_.c_str(), "r");
  TIFF* copy = TIFFOpen(copy_.c_str(), "r");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(copy, nullptr);
  for (const CopiedTag& t : copied_tags) {
    SCOPED_TRACE(t.tag);
    const std::string expected = tag_text(source, t.tag);
    // Guards the test itself: a table tag that this page does not set would otherwise pass as two
    // equal empty strings.
    EXPECT_FALSE(expected.empty()) << "the source page lacks the tag";
    EXPECT_EQ(tag_text(copy, t.tag), expected);
  }
  TIFFClose(source);
  TIFFClose(copy);

  test::DecodedPage from;
  test::DecodedPage to;
  ASSERT_TRUE(test::decode_tiff_page(source_, 0, &from));
  ASSERT_TRUE(test::decode_tiff_page(copy_, 0, &to));
  // Tag copying must not disturb the raster, so the first page's decoded samples are compared as
  // well.
  EXPECT_TRUE(to.samples == from.samples);
}

TEST_F(CopiedTags, ColorMapIccProfileAndOneTransferCurveForGrayWithAlpha) {
  // An 8-bit palette has 256 entries per channel, stored here as red, green and blue blocks of 256
  // each.
  std::vector<std::uint16_t> colormap(3 * 256);
  // Entries are i * 85, which stays below 65536 for every index up to 767 (767 * 85 = 65195), so
  // no value wraps and each entry is distinct.
  for (std::size_t i = 0; i < colormap.size(); ++i) colormap[i] = static_cast<std::uint16_t>(i * 85);
  std::vector<std::uint16_t> curve(256);
  // The curve falls from 65535 by 7 per entry, ending at 65535 - 255 * 7 = 63750.
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(65535 - i * 7);
  // The profile contains a zero byte, so only a copy that uses the stored byte count, not string
  // length, reproduces all ten bytes.
  const std::vector<std::uint8_t> profile = {'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 1, 2};
  const std::uint16_t alpha[1] = {EXTRASAMPLE_ASSOCALPHA};

  TIFF* tif = TIFFOpen(source_.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  write_page(tif, 6, 4, 1, PHOTOMETRIC_PALETTE, [&](TIFF* t) {
    // The colormap is given as three channel pointers into the one vector, at offsets 0, 256 and
    // 512.
    TIFFSetField(t, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + 256,
                 colormap.data() + 512);
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()),
                 profile.data());
  });
  // Gray with alpha has one transfer curve, where the copy's page (before its ExtraSamples
  // are set) would take three.
  write_page(tif, 6, 4, 2, PHOTOMETRIC_MINISBLACK, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, alpha);
    // Only one curve pointer is passed, matching a page with one colour sample and one extra
    // sample.
    TIFFSetField(t, TIFFTAG_TRANSFERFUNCTION, curve.data());
  });
  TIFFClose(tif);
  ASSERT_EQ(extract(source_, copy_), Extraction::pages_copied);

  TIFF* copy = TIFFOpen(copy_.c_str(), "r");
  ASSERT_NE(copy, nullptr);
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  ASSERT_TRUE(TIFFGetField(copy, TIFFTAG_COLORMAP, &red, &green, &blue));
  // The red and blue blocks are checked against offsets 0 and 512 of the source vector.
  EXPECT_TRUE(std::equal(red, red + 256, colormap.begin()));
  EXPECT_TRUE(std::equal(blue, blue + 256, colormap.begin() + 512));
  std::uint32_t profile_size = 0;
  std::uint8_t* profile_data = nullptr;
  ASSERT_TRUE(TIFFGetField(copy, TIFFTAG_ICCPROFILE, &profile_size, &profile_data));
  EXPECT_EQ(std::vector<std::uint8_t>(profile_data, profile_data + profile_size), profile);

  // Moves to the second page, the gray page with alpha, where the transfer function was set.
  ASSERT_TRUE(TIFFReadDirectory(copy));
  std::uint16_t* copied_curve[3] = {nullptr, nullptr, nullptr};
  ASSERT_TRUE(
      TIFFGetField(copy, TIFFTAG_TRANSFERFUNCTION, &copied_curve[0], &copied_curve[1], &copied_curve[2]));
  // Only the first curve is compared, since the gray page supplied just one.
  EXPECT_TRUE(std::equal(curve.begin(), curve.end(), copied_curve[0]));
  TIFFClose(copy);
}

// The copy stores every page's raster as it is, so the orientation that says how to show it
// must stay: a page turned or mirrored in the source is shown the same way from the copy.
TEST_F(CopiedTags, OrientationIsKeptForEveryValue) {
  std::vector<TagSetter> pages;
  // One page per orientation value 1 to 8, so page index o - 1 carries orientation o.
  for (std::uint16_t o = 1; o <= 8; ++o) {
    pages.push_back([o](TIFF* t) { TIFFSetField(t, TIFFTAG_ORIENTATION, o); });
  }
  write_pages(source_, 1, PHOTOMETRIC_MINISBLACK, pages);
  ASSERT_EQ(extract(source_, copy_), Extraction::pages_copied);
  for (int o = 1; o <= 8; ++o) {
    // Page o - 1 of the copy must still report orientation o.
    EXPECT_EQ(test::page_tag_u16(copy_, o - 1, TIFFTAG_ORIENTATION), o);
  }
}

// Returns "number/total" for the page's PageNumber, or "none" when the file, the directory or the
// tag cannot be read.
std::string page_number_text(const std::string& path, int index) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  std::uint16_t number = 0;
  std::uint16_t total = 0;
  std::string text = "none";
  if (tif != nullptr && TIFFSetDirectory(tif, static_cast<tdir_t>(index)) &&
      TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &total)) {
    text = std::to_string(number) + "/" + std::to_string(total);
  }
  if (tif != nullptr) TIFFClose(tif);
  return text;
}

// A single copier is shared by two extractions, so numbering continues across them. Numbered pages
// get 0, 1, 2, 3 in order, whatever their source number (7), with total 0. An unnumbered page
// stays unnumbered and uses up no number, so the next number after four numbered pages is 4.
TEST_F(CopiedTags, PageNumbersCountOverEveryCopyOfTheCopier) {
  const std::string second = dir_.file("second.tif");
  test::TiffPageSpec numbered;
  numbered.page_number = 7;
  test::TiffPageSpec unnumbered;
  ASSERT_TRUE(test::write_tiff(source_, {numbered, unnumbered, numbered}));
  ASSERT_TRUE(test::write_tiff(second, {numbered, numbered}));

  PageCopier copier;
  ASSERT_EQ(extract(source_, copy_, copier), Extraction::pages_copied);
  const std::string second_copy = dir_.file("second-copy.tif");
  ASSERT_EQ(extract(second, second_copy, copier), Extraction::pages_copied);

  EXPECT_EQ(page_number_text(copy_, 0), "0/0");
  EXPECT_EQ(page_number_text(copy_, 1), "none");
  EXPECT_EQ(page_number_text(copy_, 2), "1/0");
  EXPECT_EQ(page_number_text(second_copy, 0), "2/0");
  EXPECT_EQ(page_number_text(second_copy, 1), "3/0");
  EXPECT_EQ(copier.next_page_number(), 4u);
}

// InkNames as the copy holds it: the names, and NumberOfInks.
std::string ink_names_text(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return "unreadable";
  std::uint16_t inks = 0;
  const char* names = nullptr;
  std::string text = "inks ";
  text += TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inks) ? std::to_string(inks) : "none";
  if (TIFFGetField(tif, TIFFTAG_INKNAMES, &names)) {
    const char* name = names;
    // Each step moves past the current name and its terminating NUL to the start of the next.
    for (int i = 0; i < inks; ++i, name += std::strlen(name) + 1) text += std::string(" ") + name;
  }
  TIFFClose(tif);
  return text;
}

TEST_F(CopiedTags, InkNamesFollowTheNumberOfInks) {
  // The s suffix keeps the embedded NULs, giving 20 bytes: "cyan" 5, "magenta" 8 and "yellow" 7
  // with terminators.
  const std::string three = "cyan\0magenta\0yellow\0"s;
  write_pages(source_, 3, PHOTOMETRIC_SEPARATED, {[&](TIFF* t) {
                TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK);
                TIFFSetField(t, TIFFTAG_NUMBEROFINKS, 3);
                // The count passed with InkNames is the byte length including every terminator,
                // not the number of inks.
                TIFFSetField(t, TIFFTAG_INKNAMES, static_cast<std::uint16_t>(three.size()),
                             three.data());
              }});
  ASSERT_EQ(extract(source_, copy_), Extraction::pages_copied);
  EXPECT_EQ(ink_names_text(copy_), "inks 3 cyan magenta yellow");

  const std::string one_source = dir_.file("one.tif");
  const std::string one_copy = dir_.file("one-copy.tif");
  // A single name is 6 bytes: "black" and its terminator.
  const std::string one = "black\0"s;
  write_pages(one_source, 1, PHOTOMETRIC_SEPARATED, {[&](TIFF* t) {
                TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK);
                TIFFSetField(t, TIFFTAG_NUMBEROFINKS, 1);
                TIFFSetField(t, TIFFTAG_INKNAMES, static_cast<std::uint16_t>(one.size()),
                             one.data());
              }});
  ASSERT_EQ(extract(one_source, one_copy), Extraction::pages_copied);
  EXPECT_EQ(ink_names_text(one_copy), "inks 1 black");
}

// A file whose NumberOfInks (1) disagrees with its three ink names: libtiff reads NumberOfInks
// as the number of names, and the copy holds just what libtiff reads, no byte more.
TEST_F(CopiedTags, InkNamesOfAFileWithTooFewInks) {
  // Tags by number: 256 width 4, 257 length 2, 258 three 8-bit samples, 259 no compression, 262
  // photometric, 277 three samples per pixel, 278 two rows per strip, 332 InkSet, 333 three
  // InkNames, 334 NumberOfInks 1.
  test::RawPage page;
  page.tags = {test::raw_long(256, {4}),      test::raw_long(257, {2}),
               test::raw_short(258, {8, 8, 8}), test::raw_short(259, {1}),
               test::raw_short(262, {PHOTOMETRIC_SEPARATED}),
               test::raw_short(277, {3}),     test::raw_long(278, {2}),
               test::raw_short(332, {INKSET_MULTIINK}),
               test::raw_ascii(333, "cyan\0magenta\0yellow\0"s),
               test::raw_short(334, {1})};
  // One uncompressed strip of 4 x 2 pixels x 3 samples = 24 bytes.
  page.chunks = {std::vector<std::uint8_t>(24, 0x40)};
  test::write_file(source_, test::raw_tiff({page}));
  ASSERT_EQ(extract(source_, copy_), Extraction::pages_copied);
  // The expectation is the source as libtiff reads it, not the three names written raw, so the
  // copy must hold exactly what libtiff handed out.
  EXPECT_EQ(ink_names_text(copy_), ink_names_text(source_));
}

// PackBits with literal runs only, each row packed on its own as TIFF requires: enough to give
// a strip that libtiff will not chop.
std::vector<std::uint8_t> packbits_literal(const std::vector<std::uint8_t>& data,
                                           std::size_t row_bytes) {
  std::vector<std::uint8_t> out;
  // Each row starts a new run sequence, so no run crosses a row boundary.
  for (std::size_t row = 0; row < data.size(); row += row_bytes) {
    // A literal run holds at most 128 bytes with header n - 1. A 100-byte row is one run with
    // header 99; a 300-byte row would be runs of 128, 128 and 44.
    for (std::size_t i = row; i < row + row_bytes; i += 128) {
      const std::size_t n = std::min<std::size_t>(128, row + row_bytes - i);
      out.push_back(static_cast<std::uint8_t>(n - 1));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
  }
  return out;
}

test::RawPage gray_page(std::uint32_t width, std::uint32_t height, bool with_rows_per_strip) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height);
  // Samples cycle through 0 to 250, so rows of 100 bytes do not repeat with the row length.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i % 251);
  test::RawPage page;
  page.tags = {test::raw_long(256, {width}), test::raw_long(257, {height}),
               test::raw_short(258, {8}),    test::raw_short(259, {COMPRESSION_PACKBITS}),
               test::raw_short(262, {PHOTOMETRIC_MINISBLACK}), test::raw_short(277, {1})};
  // Leaving out RowsPerStrip lets libtiff fall back to its default, which makes the whole page a
  // single strip.
  if (with_rows_per_strip) page.tags.push_back(test::raw_long(278, {height}));
  // One chunk holds the whole page, packed in rows of `width` bytes because samples are single
  // 8-bit gray values.
  page.chunks = {packbits_literal(samples, width)};
  return page;
}

// Without RowsPerStrip on the first page the copy takes libtiff's default strip size for its
// rows (8192 bytes: 81 rows of 100 bytes), lowered to the page's length when that is shorter,
// and keeps it for the later pages.
TEST_F(CopiedTags, NoRowsPerStripOnTheFirstPage) {
  struct Case {
    std::uint32_t first_height;
    std::uint32_t expected_rows;
  };
  // A 300-row first page takes 8192 / 100 = 81 rows per strip; a 50-row page is shorter than that,
  // so it takes 50. The 200-row second page, which has its own RowsPerStrip, must get the same
  // value.
  for (const Case& c : {Case{300, 81}, Case{50, 50}}) {
    SCOPED_TRACE(c.first_height);
    test::write_file(source_, test::raw_tiff({gray_page(100, c.first_height, false),
                                              gray_page(100, 200, true)}));
    ASSERT_EQ(extract(source_, copy_), Extraction::pages_copied);
    for (int page = 0; page < 2; ++page) {
      // The copy is reopened for each page, so that each page is checked from a fresh handle.
      TIFF* tif = TIFFOpen(copy_.c_str(), "r");
      ASSERT_NE(tif, nullptr);
      ASSERT_TRUE(TIFFSetDirectory(tif, static_cast<tdir_t>(page)));
      std::uint32_t rows = 0;
      EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows));
      EXPECT_EQ(rows, c.expected_rows);
      TIFFClose(tif);
      test::DecodedPage from;
      test::DecodedPage to;
      ASSERT_TRUE(test::decode_tiff_page(source_, page, &from));
      ASSERT_TRUE(test::decode_tiff_page(copy_, page, &to));
      EXPECT_TRUE(to.samples == from.samples);
    }
  }
}

}  // namespace
}  // namespace tessconv
