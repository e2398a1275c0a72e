/*
 * Decodes a PdfImage's stream back to raw samples and renders it to 8-bit RGB plus alpha, so tests
 * can compare it with libtiff's reading of the source TIFF. decode_image_samples dispatches on the
 * filter name. Unfiltered data is copied, CCITT data goes through a temporary in-memory TIFF, DCT
 * goes through libjpeg with a longjmp error handler, and Flate and LZW go through a throwaway qpdf
 * stream with the same DecodeParms. The result is then checked against, and cut to, the size the
 * image needs. render_pdf_image applies /Decode ranges, palettes and device colour families per
 * pixel, then decodes the soft mask the same way. tiff_rgba_as_stored and libtiff_page_samples
 * read a TIFF page two ways: through the RGBA interface and strip by strip.
 */
#include "support/pdf_image_check.h"

#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <csetjmp>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <exception>

#include <jpeglib.h>

#include <gtest/gtest.h>

namespace tessconv::test {

namespace {

// Rows are padded to whole bytes; e.g. width 10, 1 component, 1 bpc gives (10 + 7) / 8 = 2 bytes.
std::size_t row_bytes_of(std::uint32_t width, int components, int bpc) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(components) *
              static_cast<std::size_t>(bpc) +
          7) /
         8;
}

// Value of the first DecodeParms entry named `key` (given without the slash), with booleans as
// their 0/1 number; `fallback` when the key is absent.
long long parm(const pdfw::EncodedData& data, const std::string& key, long long fallback) {
  for (const auto& [k, v] : data.decode_parms) {
    if (k == key) return v.number;
  }
  return fallback;
}

bool decode_with_qpdf(const pdfw::EncodedData& data, std::vector<std::uint8_t>* out,
                      std::string* error) {
  try {
    QPDF pdf;
    // emptyPDF only gives the stream a document to belong to; nothing is written out.
    pdf.emptyPDF();
    // With no parameters, DecodeParms stays null rather than an empty dictionary.
    QPDFObjectHandle parms = QPDFObjectHandle::newNull();
    if (!data.decode_parms.empty()) {
      parms = QPDFObjectHandle::newDictionary();
      for (const auto& [k, v] : data.decode_parms) {
        parms.replaceKey("/" + k, v.kind == pdfw::ParmValue::Kind::boolean
                                      ? QPDFObjectHandle::newBool(v.number != 0)
                                      : QPDFObjectHandle::newInteger(v.number));
      }
    }
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(std::string(data.bytes.begin(), data.bytes.end()),
                             QPDFObjectHandle::newName("/" + data.filter), parms);
    std::shared_ptr<Buffer> buf = stream.getStreamData(qpdf_dl_all);
    out->assign(buf->getBuffer(), buf->getBuffer() + buf->getSize());
    return true;
  } catch (const std::exception& e) {
    *error = std::string("qpdf cannot decode the stream: ") + e.what();
    return false;
  }
}

// CCITT fax data decoded by libtiff: the stream is wrapped as the one strip of a TIFF in an
// anonymous memory file. libtiff hands out black as 1 (its white-is-zero reading).
bool decode_ccitt(const pdfw::PdfImage& image, std::vector<std::uint8_t>* out,
                  std::string* error) {
  const pdfw::EncodedData& d = image.data;
  // PDF defaults: K 0 (one-dimensional Group 3), Columns 1728, Rows 0. Because Rows must equal
  // image.height below, the Rows default passes only for a zero-height image.
  const long long k = parm(d, "K", 0);
  const long long columns = parm(d, "Columns", 1728);
  const long long rows = parm(d, "Rows", 0);
  const bool black_is_1 = parm(d, "BlackIs1", 0) != 0;
  if (parm(d, "EncodedByteAlign", 0) != 0) {
    *error = "EncodedByteAlign streams are not decoded here";
    return false;
  }
  if (columns != image.width || rows != image.height) {
    *error = "Columns/Rows disagree with the image size";
    return false;
  }
  // The anonymous file lives as long as any descriptor to it. Each TIFFFdOpen gets a dup, so
  // TIFFClose can close its copy while fd stays open for the rewind and the second open.
  const int fd = memfd_create("ccitt", 0);
  if (fd < 0) {
    *error = "memfd_create failed";
    return false;
  }
  TIFF* tif = TIFFFdOpen(dup(fd), "ccitt.tif", "w");  // TIFFClose closes its descriptor
  bool ok = tif != nullptr;
  if (ok) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(columns));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // A single strip holding every row lets the whole fax stream go in as raw strip 0.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rows));
    // K < 0 is Group 4, K = 0 is one-dimensional Group 3, and K > 0 is Group 3 with 2D encoding.
    if (k < 0) {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
      TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, k > 0 ? GROUP3OPT_2DENCODING : 0u);
    }
    // The coded bytes are stored unchanged; TIFFWriteDirectory then writes the tags so the file
    // can be reopened for reading.
    ok = TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(d.bytes.data()),
                           static_cast<tmsize_t>(d.bytes.size())) >= 0 &&
         TIFFWriteDirectory(tif);
    TIFFClose(tif);
  }
  if (ok) {
    lseek(fd, 0, SEEK_SET);
    tif = TIFFFdOpen(dup(fd), "ccitt.tif", "r");
    ok = tif != nullptr;
    if (ok) {
      // 1-bit rows padded to a byte, e.g. width 13 gives 2 bytes a row.
      const std::size_t rb = row_bytes_of(image.width, 1, 1);
      out->assign(rb * image.height, 0);
      // A read shorter than the full image counts as failure.
      ok = TIFFReadEncodedStrip(tif, 0, out->data(), static_cast<tmsize_t>(out->size())) ==
           static_cast<tmsize_t>(out->size());
      TIFFClose(tif);
    }
  }
  close(fd);
  if (!ok) {
    *error = "libtiff cannot decode the fax stream";
    return false;
  }
  // libtiff gives black as 1, but with BlackIs1 false a PDF sample of 0 is black, so every byte is
  // inverted, padding bits included.
  if (!black_is_1) {
    for (auto& b : *out) b = static_cast<std::uint8_t>(~b);
  }
  return true;
}

// mgr comes first so that cinfo->err, which points at mgr, can be cast back to the whole
// JpegError.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// decode_dct.
void jpeg_error_exit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// DCT data decoded by libjpeg as a PDF reader does: /ColorTransform, when given, says whether
// three (four) components are YCbCr (YCCK) to convert, overriding libjpeg's own guess.
bool decode_dct(const pdfw::EncodedData& d, std::vector<std::uint8_t>* out, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_error_exit;
  jpeg_create_decompress(&cinfo);
  // setjmp returns nonzero only after jpeg_error_exit jumps here; the decompressor is then
  // destroyed and false returned.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *error = "libjpeg cannot decode the stream";
    return false;
  }
  jpeg_mem_src(&cinfo, d.bytes.data(), static_cast<unsigned long>(d.bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // -1 when absent, leaving libjpeg's own colour guess; 0 means the components are stored as they
  // are, and any other value means convert. For one or two components the parameter has no effect.
  const long long transform = parm(d, "ColorTransform", -1);
  if (transform >= 0 && cinfo.num_components == 3) {
    cinfo.jpeg_color_space = transform ? JCS_YCbCr : JCS_RGB;
    cinfo.out_color_space = JCS_RGB;
  } else if (transform >= 0 && cinfo.num_components == 4) {
    cinfo.jpeg_color_space = transform ? JCS_YCCK : JCS_CMYK;
    cinfo.out_color_space = JCS_CMYK;
  }
  jpeg_start_decompress(&cinfo);
  // libjpeg's output rows are packed tightly, matching row_bytes_of for 8 bpc.
  const std::size_t rb = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
  out->assign(rb * cinfo.output_height, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->data() + rb * cinfo.output_scanline;
    // Each scanline is read straight into its place in `out`.
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Samples are packed most significant bit first; e.g. bpc 4, index 3: bit 12, byte 1, shift 8 − 4
// − 4 = 0, so the low nibble of byte 1.
std::uint32_t unpack(const std::uint8_t* row, std::size_t index, int bpc) {
  if (bpc == 8) return row[index];
  const std::size_t bit = index * static_cast<std::size_t>(bpc);
  return (row[bit / 8] >> (8 - static_cast<int>(bit % 8) - bpc)) & ((1u << bpc) - 1);
}

std::uint8_t to8(double v) {
  // Clamps to [0, 1] and rounds to the nearest of 0..255; e.g. 0.5 gives lround(127.5) = 128.
  return static_cast<std::uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0));
}

}  // namespace

bool decode_image_samples(const pdfw::PdfImage& image, std::vector<std::uint8_t>* samples,
                          std::string* error) {
  const pdfw::EncodedData& d = image.data;
  bool ok = false;
  // An empty filter name means the bytes are stored uncompressed.
  if (d.filter.empty()) {
    samples->assign(d.bytes.begin(), d.bytes.end());
    ok = true;
  } else if (d.filter == "CCITTFaxDecode") {
    ok = decode_ccitt(image, samples, error);
  } else if (d.filter == "DCTDecode") {
    ok = decode_dct(d, samples, error);
  } else if (d.filter == "FlateDecode" || d.filter == "LZWDecode") {
    ok = decode_with_qpdf(d, samples, error);
  } else {
    *error = "unknown filter " + d.filter;
  }
  if (!ok) return false;
  // An indexed image has one sample, the index, per pixel whatever its base space.
  const int components =
      image.color.palette.empty() ? image.color.components() : 1;
  const std::size_t want =
      row_bytes_of(image.width, components, image.bits_per_component) * image.height;
  // Too little data fails; extra data is cut off below.
  if (samples->size() < want) {
    *error = "the stream holds " + std::to_string(samples->size()) + " bytes, the image needs " +
             std::to_string(want);
    return false;
  }
  samples->resize(want);  // PDF readers ignore data past the image
  return true;
}

bool render_pdf_image(const pdfw::PdfImage& image, Rgb8* out, std::string* error) {
  if (image.color.family == pdfw::ColorFamily::lab) {
    *error = "Lab images are not rendered here";
    return false;
  }
  std::vector<std::uint8_t> samples;
  if (!decode_image_samples(image, &samples, error)) return false;
  const bool indexed = !image.color.palette.empty();
  const int n = indexed ? 1 : image.color.components();
  const int bpc = image.bits_per_component;
  // Largest sample value: 255 at 8 bpc, 1 at 1 bpc.
  const double max = static_cast<double>((1u << bpc) - 1);
  std::vector<double> decode = image.decode;
  // Default Decode is [0 1] per component, or [0 max] for an indexed image so the mapped value is
  // the index itself; e.g. 4-bit indexed sample 9 gives 0 + 9 × 15 / 15 = 9.
  if (decode.empty()) {
    for (int k = 0; k < n; ++k) {
      decode.push_back(0);
      decode.push_back(indexed ? max : 1);
    }
  }
  const std::size_t rb = row_bytes_of(image.width, n, bpc);
  out->width = image.width;
  out->height = image.height;
  out->rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  std::uint8_t* o = out->rgb.data();
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = samples.data() + y * rb;
    for (std::uint32_t x = 0; x < image.width; ++x, o += 3) {
      double c[4] = {0, 0, 0, 0};
      for (int k = 0; k < n; ++k) {
        const double s = unpack(row, static_cast<std::size_t>(x) * n + k, bpc);
        // Maps the sample linearly onto its Decode range; e.g. 8 bpc with Decode [1 0], sample 51
        // gives 1 + 51 × (0 − 1) / 255 = 0.8.
        c[k] = decode[2 * k] + s * (decode[2 * k + 1] - decode[2 * k]) / max;
      }
      if (indexed) {
        const std::size_t entries = image.color.palette.size() / 3;
        // Rounding recovers an integer index; a Decode array on an indexed image can push it past
        // the palette, which is caught next.
        const auto idx = static_cast<std::size_t>(std::lround(c[0]));
        if (idx >= entries) {
          *error = "index past the palette";
          return false;
        }
        // The palette holds 3 bytes per entry, copied as the pixel's RGB.
        std::memcpy(o, &image.color.palette[3 * idx], 3);
        continue;
      }
      switch (image.color.family) {
        case pdfw::ColorFamily::device_gray:
          o[0] = o[1] = o[2] = to8(c[0]);
          break;
        case pdfw::ColorFamily::device_rgb:
          o[0] = to8(c[0]);
          o[1] = to8(c[1]);
          o[2] = to8(c[2]);
          break;
        case pdfw::ColorFamily::device_cmyk: {
          // Each channel is (1 − C)(1 − K) in 0..255; e.g. C = 0.5 (128) and K = 0 give R = 255 ×
          // 127 / 255 = 127.
          const int k8 = to8(c[3]);
          for (int i = 0; i < 3; ++i) {
            o[i] = static_cast<std::uint8_t>((255 - k8) * (255 - to8(c[i])) / 255);
          }
          break;
        }
        // Any other family leaves the pixel at the zeros assigned above.
        default:
          break;
      }
    }
  }
  out->alpha.clear();
  out->premultiplied = false;
  if (image.smask) {
    std::vector<std::uint8_t> a;
    // The soft mask is decoded through the same path, then read at the parent image's width and
    // height.
    if (!decode_image_samples(*image.smask, &a, error)) return false;
    const int abpc = image.smask->bits_per_component;
    const std::size_t arb = row_bytes_of(image.width, 1, abpc);
    out->alpha.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const std::uint32_t v = unpack(a.data() + y * arb, x, abpc);
        out->alpha[static_cast<std::size_t>(y) * image.width + x] =
            static_cast<std::uint8_t>(v * 255 / ((1u << abpc) - 1));
      }
    }
    // A Matte entry means the colour was pre-blended against the matte, reported here as
    // premultiplied.
    out->premultiplied = !image.smask->matte.empty();
  }
  return true;
}

bool tiff_rgba_as_stored(const std::string& path, int index, Rgb8* out, std::string* error) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) {
    *error = "cannot open";
    return false;
  }
  char message[1024] = "";
  // TIFFRGBAImageOK and TIFFRGBAImageBegin write their reason for refusing into `message`, which
  // becomes the error below.
  bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(index)) && TIFFRGBAImageOK(tif, message);
  TIFFRGBAImage img;
  if (ok) ok = TIFFRGBAImageBegin(&img, tif, 0, message) != 0;
  if (ok) {
    // Asking for the orientation the file already has stops TIFFRGBAImageGet from flipping rows,
    // so row 0 is the first stored row.
    img.req_orientation = img.orientation;  // as stored: no flips
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(img.width) * img.height);
    ok = TIFFRGBAImageGet(&img, raster.data(), img.width, img.height) != 0;
    out->width = img.width;
    out->height = img.height;
    out->rgb.resize(raster.size() * 3);
    out->alpha.clear();
    // Alpha is filled only when the page has an alpha channel; otherwise it stays empty.
    if (img.alpha) out->alpha.resize(raster.size());
    for (std::size_t i = 0; i < raster.size(); ++i) {
      out->rgb[3 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
      out->rgb[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
      out->rgb[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
      if (img.alpha) out->alpha[i] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
    }
    // libtiff's RGBA interface hands out associated alpha, so the colour is already multiplied by
    // alpha.
    out->premultiplied = true;
    TIFFRGBAImageEnd(&img);
  }
  TIFFClose(tif);
  if (!ok) *error = message[0] ? message : "libtiff cannot read the page as RGBA";
  return ok;
}

std::vector<std::uint8_t> libtiff_page_samples(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return {};
  std::uint16_t photometric = 0;
  std::uint16_t compression = 0;
  std::uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // For JPEG-compressed YCbCr pages, JPEGCOLORMODE_RGB has libjpeg convert to RGB. It is set
  // before the scanline size is taken, so that size is of RGB rows.
  if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  const std::size_t rb = static_cast<std::size_t>(TIFFScanlineSize64(tif));
  std::vector<std::uint8_t> out(rb * height);
  const std::uint32_t strips = TIFFNumberOfStrips(tif);
  std::size_t at = 0;
  // Strips fill `out` one after another, and each read is bounded by the room left; the loop stops
  // once the buffer is full.
  for (std::uint32_t s = 0; s < strips && at < out.size(); ++s) {
    const tmsize_t got = TIFFReadEncodedStrip(tif, s, out.data() + at, static_cast<tmsize_t>(out.size() - at));
    EXPECT_GT(got, 0);
    // A failed strip ends the loop, leaving the remaining bytes zero.
    if (got <= 0) break;
    at += static_cast<std::size_t>(got);
  }
  TIFFClose(tif);
  return out;
}

}  // namespace tessconv::test
