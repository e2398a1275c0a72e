// Pages of several JPEG strips passed to /DCTDecode as one JPEG image joined at restart markers:
// every DCT coefficient of every strip kept, samples as libtiff decodes them, and the strips a
// restart interval cannot join left to be decoded.
#include <tiffio.h>

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

#include "import/jpeg_passthrough.h"
#include "import/page_import.h"
#include "support/pdf_image_check.h"
#include "support/scan_page_fixture.h"
#include "support/test_support.h"
#include "support/tiff_fixture.h"

namespace tessconv::pdfw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TiffPageSpec;

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void on_jpeg_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void no_output(j_common_ptr) {}

// Every quantized DCT coefficient of a JPEG stream, component by component in block order, and
// the warnings libjpeg gave reading them (corrupt data, restart markers out of place).
struct Coefficients {
  std::vector<std::vector<JCOEF>> components;
  long warnings = 0;
  std::uint32_t height = 0;
};

bool read_coefficients(const Bytes& stream, Coefficients* out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  errors.mgr.output_message = no_output;
  jpeg_create_decompress(&cinfo);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  out->components.assign(static_cast<std::size_t>(cinfo.num_components), {});
  out->height = cinfo.image_height;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
      JBLOCKARRAY blocks = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                           arrays[c], row, 1, FALSE);
      for (JDIMENSION col = 0; col < comp.width_in_blocks; ++col) {
        out->components[static_cast<std::size_t>(c)].insert(
            out->components[static_cast<std::size_t>(c)].end(), blocks[0][col], blocks[0][col] + DCTSIZE2);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  out->warnings = errors.mgr.num_warnings;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Strip `s` of a TIFF page as the JPEG stream libtiff decodes: SOI, the JPEGTables' segments,
// the strip after its own SOI.
Bytes strip_stream(const std::string& path, std::uint32_t s) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return {};
  Bytes strip(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, s)));
  TIFFReadRawStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
  std::uint32_t n = 0;
  void* t = nullptr;
  Bytes out(strip.begin(), strip.begin() + 2);
  if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &n, &t) && n > 4) {
    const auto* tables = static_cast<const std::uint8_t*>(t);
    out.insert(out.end(), tables + 2, tables + n - 2);
  }
  out.insert(out.end(), strip.begin() + 2, strip.end());
  TIFFClose(tif);
  return out;
}

std::uint32_t strip_count(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  const std::uint32_t n = tif != nullptr ? TIFFNumberOfStrips(tif) : 0;
  if (tif != nullptr) TIFFClose(tif);
  return n;
}

TiffPageSpec jpeg_page(std::uint32_t w, std::uint32_t h, std::uint16_t spp, std::uint16_t photometric,
                       std::uint32_t rows_per_strip, int h_sub = 0, int v_sub = 0) {
  TiffPageSpec s = test::tiff_page(w, h, 8, spp, photometric, COMPRESSION_JPEG, rows_per_strip);
  if (h_sub > 0) {
    s.extra_tags = [h_sub, v_sub](TIFF* tf) {
      TIFFSetField(tf, TIFFTAG_YCBCRSUBSAMPLING, h_sub, v_sub);
      TIFFSetField(tf, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    };
  }
  s.samples = test::scan_like_samples(s);
  return s;
}

// Strips libtiff writes (the tables in JPEGTables, each strip an abbreviated stream): joined, the
// image holds each strip's coefficients in order, libjpeg reads it without a warning, and it
// decodes to libtiff's samples. Chroma subsampled vertically is smoothed by decoders across MCU
// rows, so joined strips would decode to other samples in the rows at their boundaries: such
// pages are decoded instead, and still come out as libtiff decodes them.
TEST(JpegStripJoin, StripsJoinedKeepEveryCoefficientAndSample) {
  struct Case {
    const char* name;
    TiffPageSpec page;
    bool joined;
  };
  const Case cases[] = {
      {"gray, last strip short", jpeg_page(203, 45, 1, PHOTOMETRIC_MINISBLACK, 16), true},
      {"gray, one-MCU-row strips", jpeg_page(64, 64, 1, PHOTOMETRIC_MINISBLACK, 8), true},
      {"rgb", jpeg_page(96, 40, 3, PHOTOMETRIC_RGB, 8), true},
      {"ycbcr 1x1", jpeg_page(88, 40, 3, PHOTOMETRIC_YCBCR, 16, 1, 1), true},
      {"ycbcr 2x1, last strip short", jpeg_page(130, 52, 3, PHOTOMETRIC_YCBCR, 8, 2, 1), true},
      {"cmyk", jpeg_page(72, 40, 4, PHOTOMETRIC_SEPARATED, 16), true},
      {"ycbcr 2x2", jpeg_page(150, 70, 3, PHOTOMETRIC_YCBCR, 16, 2, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file("p.tif");
    ASSERT_TRUE(test::write_tiff(path, {c.page}));
    const std::uint32_t strips = strip_count(path);
    ASSERT_GT(strips, 1u);

    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
    ASSERT_EQ(image.data.filter == "DCTDecode", c.joined) << image.data.filter;
    if (c.joined) {
      Coefficients joined;
      ASSERT_TRUE(read_coefficients(Bytes(image.data.bytes.begin(), image.data.bytes.end()), &joined));
      EXPECT_EQ(joined.warnings, 0);
      EXPECT_EQ(joined.height, c.page.height);
      Coefficients expected;
      for (std::uint32_t s = 0; s < strips; ++s) {
        Coefficients strip;
        ASSERT_TRUE(read_coefficients(strip_stream(path, s), &strip)) << "strip " << s;
        expected.components.resize(strip.components.size());
        for (std::size_t k = 0; k < strip.components.size(); ++k) {
          expected.components[k].insert(expected.components[k].end(), strip.components[k].begin(),
                                        strip.components[k].end());
        }
      }
      ASSERT_EQ(joined.components.size(), expected.components.size());
      for (std::size_t k = 0; k < expected.components.size(); ++k) {
        EXPECT_TRUE(joined.components[k] == expected.components[k]) << "component " << k;
      }
    }
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == test::libtiff_page_samples(path)) << "the PDF image does not decode to libtiff's samples";
  }
}

// A complete JPEG stream (tables, frame, one scan) of `rows` rows of 8-bit gray samples.
struct StripCoding {
  int quality = 80;
  bool progressive = false;
  unsigned restart_interval = 0;  // in MCUs; 0: none
};

Bytes encode_gray(const std::uint8_t* samples, std::uint32_t width, std::uint32_t rows,
                  const StripCoding& coding) {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    ADD_FAILURE() << "libjpeg could not code the strip";
    return {};
  }
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = rows;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, coding.quality, TRUE);
  if (coding.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = coding.restart_interval;
  jpeg_start_compress(&cinfo, TRUE);
  for (std::uint32_t y = 0; y < rows; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + std::size_t{y} * width);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// A gray JPEG page whose strips were coded one by one as complete JPEG streams, as some writers
// store them (no JPEGTables), strip `s` coded as coding(s) says.
bool write_coded_strips(const std::string& path, std::uint32_t width, std::uint32_t height,
                        std::uint32_t rows_per_strip, const std::function<StripCoding(std::uint32_t)>& coding,
                        Bytes* samples) {
  TiffPageSpec page;
  page.width = width;
  page.height = height;
  *samples = test::scan_like_samples(page);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  const std::uint32_t strips = (height + rows_per_strip - 1) / rows_per_strip;
  for (std::uint32_t s = 0; s < strips; ++s) {
    const std::uint32_t first = s * rows_per_strip;
    const std::uint32_t rows = std::min(rows_per_strip, height - first);
    Bytes coded = encode_gray(samples->data() + std::size_t{first} * width, width, rows, coding(s));
    if (coded.empty() ||
        TIFFWriteRawStrip(tif, s, coded.data(), static_cast<tmsize_t>(coded.size())) < 0) {
      TIFFClose(tif);
      return false;
    }
  }
  TIFFClose(tif);
  return true;
}

// Strips coded on their own: joined when every strip has the same tables and whole MCU rows, and
// any restart interval of their own ends where each strip ends; otherwise the page is decoded
// (and stored losslessly), since one image has one set of tables, one scan, one restart
// interval, and MCU rows only at its bottom may be partial.
TEST(JpegStripJoin, StripsARestartIntervalCannotJoinAreDecoded) {
  struct Case {
    const char* name;
    std::uint32_t rows_per_strip;
    std::function<StripCoding(std::uint32_t)> coding;
    bool joined;
  };
  const Case cases[] = {
      {"the same tables in every strip", 16, [](std::uint32_t) { return StripCoding{}; }, true},
      {"a strip with other tables", 16,
       [](std::uint32_t s) { return StripCoding{s == 1 ? 50 : 80, false, 0}; }, false},
      {"progressive strips", 16, [](std::uint32_t) { return StripCoding{80, true, 0}; }, false},
      {"restart markers of their own, every 4 of a strip's 20 MCUs", 16,
       [](std::uint32_t) { return StripCoding{80, false, 4}; }, true},
      {"restart markers of their own, every 3 of a strip's 20 MCUs", 16,
       [](std::uint32_t) { return StripCoding{80, false, 3}; }, false},
      {"strips of partial MCU rows", 12, [](std::uint32_t) { return StripCoding{}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file("p.tif");
    Bytes samples;
    ASSERT_TRUE(write_coded_strips(path, 77, 44, c.rows_per_strip, c.coding, &samples));
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
    EXPECT_EQ(image.data.filter == "DCTDecode", c.joined) << image.data.filter;
    if (c.joined) {  // restart markers where libjpeg expects them, numbered in sequence
      Coefficients joined;
      ASSERT_TRUE(read_coefficients(Bytes(image.data.bytes.begin(), image.data.bytes.end()), &joined));
      EXPECT_EQ(joined.warnings, 0);
    }
    Bytes decoded;
    ASSERT_TRUE(test::decode_image_samples(image, &decoded, &error)) << error;
    EXPECT_TRUE(decoded == test::libtiff_page_samples(path)) << "the PDF image does not decode to libtiff's samples";
  }
}

// Where each APP14 "Adobe" segment of a JPEG stream begins, up to its scan.
std::vector<std::size_t> adobe_markers(const PdfImage& image) {
  const auto& d = image.data.bytes;
  std::vector<std::size_t> found;
  std::size_t i = 2;
  while (i + 4 <= d.size() && d[i] == 0xFF && d[i + 1] != 0xDA) {
    const std::size_t length = 2 + (std::size_t{d[i + 2]} << 8 | d[i + 3]);
    if (d[i + 1] == 0xEE && length >= 16 && std::equal(d.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                                       d.begin() + static_cast<std::ptrdiff_t>(i + 9), "Adobe")) {
      found.push_back(i);
    }
    i += length;
  }
  return found;
}

// Pages stored as RGB, one strip or joined, carry one Adobe marker saying the components are
// not transformed, right after SOI: readers that read no /ColorTransform take three components
// for YCbCr otherwise. Other colour models are passed through as they were, no marker added.
TEST(JpegAdobeMarker, OnlyRgbPagesGetOneSayingNoTransform) {
  struct Case {
    const char* name;
    TiffPageSpec page;
    bool marked;
  };
  const Case cases[] = {
      {"rgb one strip", jpeg_page(64, 48, 3, PHOTOMETRIC_RGB, 48), true},
      {"rgb strips joined", jpeg_page(96, 40, 3, PHOTOMETRIC_RGB, 8), true},
      {"ycbcr one strip", jpeg_page(64, 48, 3, PHOTOMETRIC_YCBCR, 48, 2, 2), false},
      {"ycbcr strips joined", jpeg_page(130, 52, 3, PHOTOMETRIC_YCBCR, 8, 2, 1), false},
      {"cmyk one strip", jpeg_page(32, 16, 4, PHOTOMETRIC_SEPARATED, 16), false},
      {"cmyk strips joined", jpeg_page(72, 40, 4, PHOTOMETRIC_SEPARATED, 16), false},
      {"gray strips joined", jpeg_page(203, 45, 1, PHOTOMETRIC_MINISBLACK, 16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file("p.tif");
    ASSERT_TRUE(test::write_tiff(path, {c.page}));
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
    ASSERT_EQ(image.data.filter, "DCTDecode");
    const std::vector<std::size_t> markers = adobe_markers(image);
    if (!c.marked) {
      EXPECT_TRUE(markers.empty());
      continue;
    }
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0], 2u) << "the marker should follow SOI";
    const Bytes want = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Bytes(image.data.bytes.begin() + 2, image.data.bytes.begin() + 18) == want);
    JpegHeader header;
    ASSERT_TRUE(read_jpeg_header(image.data.bytes.data(), image.data.bytes.size(), &header));
    EXPECT_EQ(header.adobe_transform, 0);
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == test::libtiff_page_samples(path));
  }
}

// A one-strip RGB page (Photometric 2) whose strip is a complete JPEG stream libjpeg coded with
// an Adobe marker of its own: components stored as RGB (transform 0) or converted to YCbCr
// (transform 1).
bool write_adobe_marked_rgb_page(const std::string& path, std::uint32_t width, std::uint32_t height,
                                 J_COLOR_SPACE stored_as, Bytes* strip) {
  TiffPageSpec page = test::tiff_page(width, height, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, height);
  const Bytes samples = test::scan_like_samples(page);
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return false;
  }
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, stored_as);
  cinfo.comp_info[0].h_samp_factor = 1;  // libtiff reads RGB pages only without subsampling
  cinfo.comp_info[0].v_samp_factor = 1;
  cinfo.write_JFIF_header = FALSE;
  cinfo.write_Adobe_marker = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  for (std::uint32_t y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t{y} * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  strip->assign(buffer, buffer + size);
  std::free(buffer);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  const bool ok = TIFFWriteRawStrip(tif, 0, strip->data(), static_cast<tmsize_t>(strip->size())) >= 0;
  TIFFClose(tif);
  return ok;
}

// An RGB page whose stream has an Adobe marker of its own: passed through as it is when the
// marker says RGB (no second marker), decoded when it says YCbCr, which libtiff does not convert.
TEST(JpegAdobeMarker, RgbStreamsWithTheirOwnMarker) {
  struct Case {
    const char* name;
    J_COLOR_SPACE stored_as;
    bool passed_through;
  };
  const Case cases[] = {
      {"marker says RGB", JCS_RGB, true},
      {"marker says YCbCr", JCS_YCbCr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file("p.tif");
    Bytes strip;
    ASSERT_TRUE(write_adobe_marked_rgb_page(path, 40, 24, c.stored_as, &strip));
    PdfImage image;
    std::string error;
    ASSERT_TRUE(load_tiff_page(path, 1, ImportOptions{}, &image, &error)) << error;
    ASSERT_EQ(image.data.filter == "DCTDecode", c.passed_through) << image.data.filter;
    if (c.passed_through) {
      EXPECT_EQ(adobe_markers(image).size(), 1u);
      EXPECT_TRUE(Bytes(image.data.bytes.begin(), image.data.bytes.end()) == strip)
          << "the stream is not the strip's own";
    }
    Bytes samples;
    ASSERT_TRUE(test::decode_image_samples(image, &samples, &error)) << error;
    EXPECT_TRUE(samples == test::libtiff_page_samples(path)) << "the PDF image does not decode to libtiff's samples";
  }
}

}  // namespace
}  // namespace tessconv::pdfw
