// Images as XObjects: every colour space, bit depth, decode array, soft mask and filter the
// importer can hand over, read back through qpdf in plain and encrypted documents.
#include "pdf/image_xobject.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <functional>

#include "pdf/document.h"
#include "platform/platform.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"

namespace tessconv::pdfw {
namespace {

// Deterministic bytes from a linear congruential generator, keeping the top byte of each state, so
// a case can be rebuilt from its size and seed alone.
std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed;
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return bytes;
}

// A raster whose data is exactly row * height bytes, each row padded to whole bytes and seeded
// from its size, so rebuilding it gives the same samples. Its natural size equals its pixel size.
PdfImage raster(ColorFamily family, int bits, std::uint32_t width, std::uint32_t height,
                int components) {
  PdfImage image;
  image.width = width;
  image.height = height;
  image.bits_per_component = bits;
  image.color.family = family;
  const std::size_t row = (static_cast<std::size_t>(width) * components * bits + 7) / 8;
  const std::vector<std::uint8_t> samples = pattern(row * height, width * 7 + height);
  image.data.bytes.assign(samples.begin(), samples.end());
  image.natural_width = width;
  image.natural_height = height;
  return image;
}

// Works for any container with begin and end, such as the byte vectors and ScratchBytes used here.
template <typename Bytes>
std::string bytes_of(const Bytes& v) {
  return std::string(v.begin(), v.end());
}

// qpdf_dl_none reads the stream's bytes as stored, still filtered; any other level reads them as
// decoded by qpdf.
std::string stream_bytes(QPDFObjectHandle stream, qpdf_stream_decode_level_e level) {
  const auto buffer = level == qpdf_dl_none ? stream.getRawStreamData() : stream.getStreamData(level);
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

struct ImageCase {
  const char* name;
  // Builds a fresh image on each call, since writing consumes it.
  std::function<PdfImage()> make;
  // Checks the written XObject, given the image as it was handed over and the document's version.
  std::function<void(QPDFObjectHandle, const PdfImage&, bool pdf13)> check;
};

// ASSERT returns from this helper alone when obj is not a name, so getName is never called on
// another type.
void expect_name(QPDFObjectHandle obj, const char* name) {
  ASSERT_TRUE(obj.isName()) << obj.unparse();
  EXPECT_EQ(obj.getName(), name);
}

// A function-local static, so the same cases in the same order serve both the writing loop and the
// reading loop: page i holds case i.
const std::vector<ImageCase>& image_cases() {
  static const std::vector<ImageCase> cases = {
      {"gray 8-bit", [] { return raster(ColorFamily::device_gray, 8, 13, 7, 1); },
       [](QPDFObjectHandle im, const PdfImage&, bool) {
         expect_name(im.getDict().getKey("/ColorSpace"), "/DeviceGray");
         EXPECT_FALSE(im.getDict().hasKey("/Decode"));
       }},
      {"bilevel min-is-white",
       [] {
         PdfImage im = raster(ColorFamily::device_gray, 1, 19, 5, 1);
         // With /Decode [1 0] a 0 bit reads as white. Each 19-pixel row takes 3 bytes.
         im.decode = {1, 0};
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage&, bool) {
         EXPECT_EQ(im.getDict().getKey("/BitsPerComponent").getIntValue(), 1);
         EXPECT_EQ(test::numbers_of(im.getDict().getKey("/Decode")), (std::vector<double>{1, 0}));
       }},
      {"gray 4-bit", [] { return raster(ColorFamily::device_gray, 4, 9, 4, 1); },
       [](QPDFObjectHandle im, const PdfImage&, bool) {
         EXPECT_EQ(im.getDict().getKey("/BitsPerComponent").getIntValue(), 4);
       }},
      {"RGB", [] { return raster(ColorFamily::device_rgb, 8, 11, 6, 3); },
       [](QPDFObjectHandle im, const PdfImage&, bool) {
         expect_name(im.getDict().getKey("/ColorSpace"), "/DeviceRGB");
       }},
      {"CMYK inverted",
       [] {
         PdfImage im = raster(ColorFamily::device_cmyk, 8, 5, 5, 4);
         // Four reversed pairs, one per CMYK component: the 2 * components numbers that
         // check_raster requires.
         im.decode = {1, 0, 1, 0, 1, 0, 1, 0};
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage&, bool) {
         expect_name(im.getDict().getKey("/ColorSpace"), "/DeviceCMYK");
         EXPECT_EQ(test::numbers_of(im.getDict().getKey("/Decode")).size(), 8u);
       }},
      {"Lab",
       [] {
         PdfImage im = raster(ColorFamily::lab, 8, 6, 3, 3);
         im.color.white_point = {0.9505, 1.0, 1.089};
         im.color.lab_range = {-100, 100, -110, 120};
         // Three pairs, for L*, a* and b*, matching the a and b ranges given in /Range.
         im.decode = {0, 100, -100, 100, -110, 120};
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage&, bool) {
         QPDFObjectHandle cs = im.getDict().getKey("/ColorSpace");
         ASSERT_TRUE(cs.isArray());
         expect_name(cs.getArrayItem(0), "/Lab");
         QPDFObjectHandle params = cs.getArrayItem(1);
         EXPECT_EQ(test::numbers_of(params.getKey("/WhitePoint")),
                   (std::vector<double>{0.9505, 1.0, 1.089}));
         EXPECT_EQ(test::numbers_of(params.getKey("/Range")),
                   (std::vector<double>{-100, 100, -110, 120}));
       }},
      {"ICC-based RGB",
       [] {
         PdfImage im = raster(ColorFamily::device_rgb, 8, 4, 4, 3);
         // A 3000-byte profile; the check decodes the profile stream fully and expects exactly
         // these bytes back.
         im.color.icc_profile = pattern(3000, 5);
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage& given, bool) {
         QPDFObjectHandle cs = im.getDict().getKey("/ColorSpace");
         ASSERT_TRUE(cs.isArray());
         expect_name(cs.getArrayItem(0), "/ICCBased");
         QPDFObjectHandle profile = cs.getArrayItem(1);
         ASSERT_TRUE(profile.isStream());
         EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
         expect_name(profile.getDict().getKey("/Alternate"), "/DeviceRGB");
         // qpdf_dl_all undoes the writer's Flate, so equality shows the profile went in unchanged.
         EXPECT_EQ(stream_bytes(profile, qpdf_dl_all), bytes_of(given.color.icc_profile));
       }},
      {"palette over RGB",
       [] {
         // Four bits and one component: one palette index per pixel, 10 pixels giving 5 bytes a
         // row, with indices up to 15.
         PdfImage im = raster(ColorFamily::device_rgb, 4, 10, 3, 1);
         // Bytes a string must escape or an encryption must carry: parentheses, backslash,
         // line ends, zeros.
         im.color.palette = pattern(16 * 3, 9);
         im.color.palette[0] = '(';
         im.color.palette[1] = '\\';
         im.color.palette[2] = '\r';
         im.color.palette[3] = 0;
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage& given, bool) {
         QPDFObjectHandle cs = im.getDict().getKey("/ColorSpace");
         ASSERT_TRUE(cs.isArray());
         ASSERT_EQ(cs.getArrayNItems(), 4);
         expect_name(cs.getArrayItem(0), "/Indexed");
         expect_name(cs.getArrayItem(1), "/DeviceRGB");
         EXPECT_EQ(cs.getArrayItem(2).getIntValue(), 15);
         // The escaped bytes and the zero come back intact, in plain and encrypted documents
         // alike.
         EXPECT_EQ(cs.getArrayItem(3).getStringValue(), bytes_of(given.color.palette));
       }},
      {"palette over an ICC-based gray",
       [] {
         PdfImage im = raster(ColorFamily::device_gray, 8, 7, 2, 1);
         // 256 gray entries, the most a palette may hold, so hival is 255.
         im.color.palette = pattern(256, 3);
         im.color.icc_profile = pattern(500, 4);
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage& given, bool) {
         QPDFObjectHandle cs = im.getDict().getKey("/ColorSpace");
         ASSERT_TRUE(cs.isArray());
         expect_name(cs.getArrayItem(0), "/Indexed");
         QPDFObjectHandle base = cs.getArrayItem(1);
         ASSERT_TRUE(base.isArray());
         expect_name(base.getArrayItem(0), "/ICCBased");
         EXPECT_EQ(base.getArrayItem(1).getDict().getKey("/N").getIntValue(), 1);
         EXPECT_EQ(cs.getArrayItem(2).getIntValue(), 255);
         EXPECT_EQ(cs.getArrayItem(3).getStringValue(), bytes_of(given.color.palette));
       }},
      {"alpha as a soft mask",
       [] {
         PdfImage im = raster(ColorFamily::device_rgb, 8, 6, 5, 3);
         im.smask = std::make_unique<PdfImage>(raster(ColorFamily::device_gray, 8, 6, 5, 1));
         const std::vector<std::uint8_t> alpha = pattern(30, 77);
         // 6 by 5 pixels at one byte each: 30 alpha bytes, replacing the raster's own pattern so
         // the check can rebuild them from seed 77.
         im.smask->data.bytes.assign(alpha.begin(), alpha.end());
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage&, bool pdf13) {
         // PDF 1.3 has no soft masks: the alpha is left out there.
         if (pdf13) {
           EXPECT_FALSE(im.getDict().hasKey("/SMask"));
           return;
         }
         QPDFObjectHandle mask = im.getDict().getKey("/SMask");
         ASSERT_TRUE(mask.isStream());
         expect_name(mask.getDict().getKey("/ColorSpace"), "/DeviceGray");
         EXPECT_EQ(stream_bytes(mask, qpdf_dl_all), bytes_of(pattern(30, 77)));
       }},
      {"pre-multiplied alpha: the mask carries /Matte",
       [] {
         PdfImage im = raster(ColorFamily::device_rgb, 8, 6, 5, 3);
         im.smask = std::make_unique<PdfImage>(raster(ColorFamily::device_gray, 8, 6, 5, 1));
         // One matte value per RGB component of the parent; the check reads back the second and
         // third.
         im.smask->matte = {0, 0.5, 1};
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage&, bool pdf13) {
         if (pdf13) return;
         QPDFObjectHandle matte = im.getDict().getKey("/SMask").getDict().getKey("/Matte");
         ASSERT_TRUE(matte.isArray());
         ASSERT_EQ(matte.getArrayNItems(), 3);
         EXPECT_DOUBLE_EQ(matte.getArrayItem(1).getNumericValue(), 0.5);
         EXPECT_DOUBLE_EQ(matte.getArrayItem(2).getNumericValue(), 1.0);
       }},
      {"Flate with a predictor, passed through",
       [] {
         PdfImage im = raster(ColorFamily::device_rgb, 8, 8, 4, 3);
         // Horizontal differencing (TIFF predictor 2), then Flate: what a TIFF page with
         // Deflate compression and a predictor already holds.
         ScratchBytes differenced = im.data.bytes;
         // Each row is 8 pixels * 3 bytes = 24. Every byte from the second pixel on becomes its
         // difference from the same component one pixel earlier, read from the untouched original,
         // so the first pixel's three bytes stay as they are.
         for (std::size_t row = 0; row < 4; ++row) {
           for (std::size_t i = 24; i-- > 3;) {
             differenced[row * 24 + i] = static_cast<std::uint8_t>(
                 im.data.bytes[row * 24 + i] - im.data.bytes[row * 24 + i - 3]);
           }
         }
         FlateCompressor flate;
         im.data.bytes = flate.compress(differenced.data(), differenced.size());
         im.data.filter = "FlateDecode";
         // These parameters describe the differencing so that a reader's Flate decoder can undo
         // it: 3 colours of 8 bits, 8 columns.
         im.data.decode_parms = {{"Predictor", ParmValue::integer(2)},
                                 {"Colors", ParmValue::integer(3)},
                                 {"BitsPerComponent", ParmValue::integer(8)},
                                 {"Columns", ParmValue::integer(8)}};
         return im;
       },
       [](QPDFObjectHandle im, const PdfImage& given, bool) {
         // The stored bytes must equal the compressed bytes handed over: filtered data goes in
         // without being compressed again.
         EXPECT_EQ(stream_bytes(im, qpdf_dl_none), bytes_of(given.data.bytes));
         EXPECT_EQ(im.getDict().getKey("/DecodeParms").getKey("/Predictor").getIntValue(), 2);
       }},
  };
  return cases;
}

// Copies what the check needs of an image before the writer consumes it.
PdfImage copy_of(const PdfImage& image) {
  // PdfImage holds a unique_ptr and cannot be copied as a whole. The soft mask, matte and
  // orientation are left out because no check reads them from the copy.
  PdfImage copy;
  copy.width = image.width;
  copy.height = image.height;
  copy.bits_per_component = image.bits_per_component;
  copy.color = image.color;
  copy.decode = image.decode;
  copy.data = image.data;
  copy.natural_width = image.natural_width;
  copy.natural_height = image.natural_height;
  return copy;
}

// The samples the image stands for: its data, undone of any predictor/Flate the case applied.
std::string expected_samples(const ImageCase& c) {
  // A second call of make() gives an image identical to the one written, since every case is
  // deterministic.
  PdfImage image = c.make();
  // Unfiltered cases were compressed only by the writer, so qpdf's full decode gives back the data
  // as handed over.
  if (image.data.filter.empty()) return bytes_of(image.data.bytes);
  // The passed-through case was made from a raster of the same size and seed.
  return bytes_of(raster(image.color.family, image.bits_per_component, image.width, image.height,
                         image.color.components())
                      .data.bytes);
}

TEST(ImageXObject, EveryKindReadsBackLosslesslyInEveryDocumentKind) {
  struct DocKind {
    const char* version;
    const char* owner;  // non-empty: encrypted
  };
  // Plain 1.4, encrypted 1.3 and encrypted 1.4, so the soft mask cases are checked with and
  // without /SMask, and the palette string is read back through encryption.
  for (const DocKind kind : {DocKind{"1.4", ""}, DocKind{"1.3", "owner"}, DocKind{"1.4", "owner"}}) {
    test::TempDir dir;
    const std::string path = dir.file("images.pdf");
    std::vector<PdfImage> given;
    {
      DocumentSettings settings;
      settings.version = std::string(kind.version) == "1.3" ? PdfVersion::pdf_1_3 : PdfVersion::pdf_1_4;
      settings.owner_password = kind.owner;
      auto document = Document::create(platform::current(), path, settings);
      ASSERT_TRUE(document);
      for (const ImageCase& c : image_cases()) {
        PdfImage image = c.make();
        // The copy is taken before the move, since add_image consumes the image's data.
        given.push_back(copy_of(image));
        std::string problem;
        const auto ref = document->add_image(std::move(image), &problem);
        ASSERT_TRUE(ref) << c.name << ": " << problem;
        // One 100 by 100 point page per case, with the image fitted to the whole page, so each
        // page holds exactly one image.
        document->begin_page(100, 100);
        document->place(*ref, ImagePlacement::in_box(0, 0, 100, 100));
        document->end_page();
      }
      document->finish();
    }
    // check_pdf is given the owner password, which is empty for the plain document.
    const test::PdfCheckResult check = test::check_pdf(path, kind.owner);
    EXPECT_EQ(check.error, "");
    EXPECT_TRUE(check.warnings.empty());

    QPDF pdf;
    pdf.processFile(path.c_str(), kind.owner);
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // One page per case, in case order.
    ASSERT_EQ(pages.size(), image_cases().size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const ImageCase& c = image_cases()[i];
      // owner[0] is non-zero only for the encrypted kinds.
      SCOPED_TRACE(std::string(c.name) + " in " + kind.version + (kind.owner[0] ? " encrypted" : ""));
      const auto images = pages[i].getImages();
      ASSERT_EQ(images.size(), 1u);
      QPDFObjectHandle image = images.begin()->second;
      QPDFObjectHandle dict = image.getDict();
      EXPECT_EQ(dict.getKey("/Width").getIntValue(), given[i].width);
      EXPECT_EQ(dict.getKey("/Height").getIntValue(), given[i].height);
      EXPECT_EQ(dict.getKey("/BitsPerComponent").getIntValue(), given[i].bits_per_component);
      // Compressed in the file whatever was handed over.
      EXPECT_TRUE(dict.hasKey("/Filter"));
      // Whatever filter the image was handed over with, the fully decoded stream must give back
      // the samples.
      EXPECT_EQ(stream_bytes(image, qpdf_dl_all), expected_samples(c));
      // The case's own check is told whether this is the 1.3 document, where soft masks are
      // dropped.
      c.check(image, given[i], std::string(kind.version) == "1.3");
    }
  }
}

TEST(ImageXObject, RefusesImagesThatCannotBeWritten) {
  struct Case {
    const char* name;
    std::function<void(PdfImage*)> spoil;
  };
  // Each case breaks one rule. "no natural size" passes check_raster and is caught only by
  // check_image; "colour soft mask" is caught by the mask rules.
  const std::vector<Case> cases = {
      {"no width", [](PdfImage* im) { im->width = 0; }},
      {"16 bits", [](PdfImage* im) { im->bits_per_component = 16; }},
      {"short data", [](PdfImage* im) { im->data.bytes.pop_back(); }},
      {"no data", [](PdfImage* im) { im->data.bytes.clear(); }},
      {"no natural size", [](PdfImage* im) { im->natural_width = 0; }},
      {"decode of the wrong size", [](PdfImage* im) { im->decode = {0, 1, 0, 1}; }},
      {"palette over 256 entries", [](PdfImage* im) { im->color.palette.assign(257, 0); }},
      {"unknown filter", [](PdfImage* im) { im->data.filter = "JBIG2Decode"; }},
      {"parameters without filter",
       [](PdfImage* im) { im->data.decode_parms = {{"K", ParmValue::integer(-1)}}; }},
      {"colour soft mask",
       [](PdfImage* im) {
         im->smask = std::make_unique<PdfImage>(raster(ColorFamily::device_rgb, 8, 2, 2, 3));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a valid 4 by 4 gray 8-bit raster of 16 data bytes. For example, short data
    // leaves 15 bytes, one fewer than 4 rows of 4; decode {0, 1, 0, 1} has four numbers where gray
    // needs two.
    PdfImage image = raster(ColorFamily::device_gray, 8, 4, 4, 1);
    c.spoil(&image);
    EXPECT_NE(check_image(image), "");

    // The document refuses it with the same reason, and goes on.
    test::TempDir dir;
    auto document = Document::create(platform::current(), dir.file("x.pdf"), DocumentSettings{});
    ASSERT_TRUE(document);
    // A second spoiled image, because add_image takes its image by move.
    PdfImage again = raster(ColorFamily::device_gray, 8, 4, 4, 1);
    c.spoil(&again);
    std::string problem;
    EXPECT_FALSE(document->add_image(std::move(again), &problem).has_value());
    EXPECT_EQ(problem, check_image(image));
    EXPECT_TRUE(document->add_image(raster(ColorFamily::device_gray, 8, 4, 4, 1), &problem));
  }
}

}  // namespace
}  // namespace tessconv::pdfw
