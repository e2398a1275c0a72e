// The document's life: opening the output file, pages and the images they draw, and the closing
// objects (information, encryption, catalog, page tree, trailer).
#include "pdf/document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

#include "codec/flate_compressor.h"
#include "pdf/color_profile.h"
#include "pdf/image_placement.h"
#include "pdf/image_xobject.h"
#include "pdf/object_writer.h"
#include "pdf/output_file.h"
#include "pdf/syntax.h"
#include "pdf/text_encoding.h"
#include "pdf/text_strings.h"
#include "pdf/xmp_metadata.h"
#include "platform/platform.h"

namespace tessconv::pdfw {

namespace {

struct OutlineEntry {
  std::string title;
  int page_index = 0;
};

struct OpenPage {
  double width = 0;
  double height = 0;
  std::string content;             // the page's content stream, uncompressed
  std::vector<int> image_objects;  // image XObjects drawn on it, each once
};

void require_finite_positive(double value, const char* what) {
  if (!std::isfinite(value) || value <= 0)
    throw PdfError(kPdfErrParameter, std::string(what) + " must be a positive number");
}

// Page contents shorter than this go into the file as they are.
constexpr std::size_t kCompressedContentBytes = 256;

}  // namespace

struct Document::State {
  State(platform::Platform& os, const DocumentSettings& s) : platform(os), settings(s), output(os) {}

  platform::Platform& platform;
  const DocumentSettings settings;

  // The error raised last; once set, every call but abandon() raises it again.
  bool failed = false;
  int error_number = 0;
  std::string error_message;
  bool finished = false;

  PdfOutput output;
  ObjectWriter objects{&output};
  std::optional<StandardSecurity> security;
  FlateCompressor flate;
  std::string file_id;
  int catalog_object = 0;
  int pages_object = 0;
  std::vector<int> page_objects;  // the /Kids, in page order
  std::optional<OpenPage> page;
  std::vector<OutlineEntry> outline;

  void require_open(const char* call) const {
    if (finished) throw PdfError(kPdfErrSequence, std::string(call) + " after the document was finished");
  }
  void require_page(const char* call) const {
    require_open(call);
    if (!page) throw PdfError(kPdfErrSequence, std::string(call) + " outside a page");
  }
  void require_no_page(const char* call) const {
    require_open(call);
    if (page) throw PdfError(kPdfErrSequence, std::string(call) + " inside a page");
  }

  // The creation date as the Info dictionary writes it, and as XMP does.
  struct Dates {
    std::string pdf;
    std::string xmp;
  };
  Dates creation_dates();
  void write_info(int number, const std::string& date);
  // PDF/A's XMP metadata stream and output intent; the catalog's entries naming them.
  std::string write_pdf_a_objects(const std::string& xmp_date);
  void write_page();
  // The outline's objects; the number of its root object, 0 when there is no entry.
  int write_outline();
  void write_closing_objects();
};

namespace {

// Two equal 16-byte elements: the document's permanent and changing identifiers, both new.
// The first one also salts the encryption key.
std::string new_file_id() {
  std::string id(16, '\0');
  platform::fill_random(id.data(), id.size());
  return id;
}

constexpr const char* kProducer = "tessconv";

// A text of the document information in UTF-8, read as its text string reads it: UTF-8 when it
// is, Windows-1252 otherwise.
std::string text_as_utf8(const std::string& text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || is_non_ascii_utf8(text)) return text;
  return windows_1252_to_utf8(text);
}

// What PDF/A-2b forbids of an image the writer would otherwise take, or "".
std::string pdf_a_problem(const PdfImage& image) {
  if (image.data.filter == "LZWDecode") return "PDF/A forbids LZW-compressed images";
  if (image.color.family == ColorFamily::device_cmyk && image.color.icc_profile.empty())
    return "PDF/A needs an ICC profile for CMYK samples, and the image has none";
  return "";
}

struct UtcTime {
  int year, month, day, hour, minute, second;
};

// The UTC calendar date and time `seconds` after 1970-01-01 00:00:00 (not negative), by the
// proleptic Gregorian calendar, without the C library's shared state.
UtcTime utc_time(std::int64_t seconds) {
  const std::int64_t days = seconds / 86400;
  const int in_day = static_cast<int>(seconds % 86400);
  // Days since 0000-03-01, counted in 400-year eras of 146097 days.
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3
                                                           : month_from_march - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day, in_day / 3600, in_day / 60 % 60, in_day % 60};
}

}  // namespace

Document::State::Dates Document::State::creation_dates() {
  char pdf[40];
  char xmp[40];
  if (settings.fixed_time) {
    const UtcTime t = utc_time(*settings.fixed_time);
    std::snprintf(pdf, sizeof pdf, "D:%04d%02d%02d%02d%02d%02dZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::snprintf(xmp, sizeof xmp, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return {pdf, xmp};
  }
  const platform::LocalTime t = platform.local_time();
  // With the local time's offset from UTC: readers take a date without one as UTC.
  const int offset = t.utc_offset_minutes;
  if (offset == 0) {
    std::snprintf(pdf, sizeof pdf, "D:%04d%02d%02d%02d%02d%02dZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::snprintf(xmp, sizeof xmp, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
  } else {
    const int magnitude = offset < 0 ? -offset : offset;
    const char sign = offset < 0 ? '-' : '+';
    std::snprintf(pdf, sizeof pdf, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, sign, magnitude / 60, magnitude % 60);
    std::snprintf(xmp, sizeof xmp, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, sign, magnitude / 60, magnitude % 60);
  }
  return {pdf, xmp};
}

void Document::State::write_info(int number, const std::string& date) {
  std::string body = "<<";
  auto entry = [&](const char* key, const std::string& bytes) {
    body.push_back(' ');
    append_name(&body, key);
    body.push_back(' ');
    objects.append_string(&body, number, bytes);
  };
  const DocumentInfo& info = settings.info;
  const std::pair<const char*, const std::string*> texts[] = {
      {"Creator", &info.creator}, {"Author", &info.author},     {"Subject", &info.subject},
      {"Title", &info.title},     {"Keywords", &info.keywords},
  };
  for (const auto& [key, text] : texts) {
    if (!text->empty()) entry(key, pdf_text_string(*text));
  }
  entry("Producer", kProducer);
  entry("CreationDate", date);
  body.append(" >>");
  objects.write_object(number, body);
}

std::string Document::State::write_pdf_a_objects(const std::string& xmp_date) {
  const DocumentInfo& info = settings.info;
  XmpFields fields;
  fields.title = text_as_utf8(info.title);
  fields.author = text_as_utf8(info.author);
  fields.subject = text_as_utf8(info.subject);
  fields.keywords = text_as_utf8(info.keywords);
  fields.creator_tool = text_as_utf8(info.creator);
  fields.producer = kProducer;
  fields.create_date = xmp_date;
  const std::string packet = xmp_packet(fields);
  // Uncompressed, so that tools that read no PDF filter still find it.
  ScratchBytes xmp(packet.begin(), packet.end());
  const int metadata = objects.reserve();
  objects.write_stream(metadata, "/Type /Metadata /Subtype /XML", xmp.data(), xmp.size());

  const std::vector<std::uint8_t>& icc = srgb_profile();
  ScratchBytes profile_data = flate.compress(icc.data(), icc.size());
  const int profile = objects.reserve();
  objects.write_stream(profile, "/N 3 /Alternate /DeviceRGB /Filter /FlateDecode",
                       profile_data.data(), profile_data.size());
  return " /Metadata " + std::to_string(metadata) +
         " 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"
         " /OutputConditionIdentifier (sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1)"
         " /RegistryName (http://www.color.org) /DestOutputProfile " +
         std::to_string(profile) + " 0 R >>]";
}

void Document::State::write_page() {
  OpenPage& open = *page;
  int content_object = 0;
  if (!open.content.empty()) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(open.content.data());
    content_object = objects.reserve();
    if (open.content.size() < kCompressedContentBytes) {
      // A line or two placing an image: compressed it would only grow.
      ScratchBytes data(text, text + open.content.size());
      objects.write_stream(content_object, "", data.data(), data.size());
    } else {
      ScratchBytes data = flate.compress(text, open.content.size());
      objects.write_stream(content_object, "/Filter /FlateDecode", data.data(), data.size());
    }
  }
  std::string body = "<< /Type /Page /Parent " + std::to_string(pages_object) +
                     " 0 R /MediaBox [0 0 ";
  append_number(&body, open.width);
  body.push_back(' ');
  append_number(&body, open.height);
  // No /ProcSet: readers have ignored it since PDF 1.4, and it cost every page 37 bytes.
  body.append("] /Resources <<");
  if (!open.image_objects.empty()) {
    body.append(" /XObject <<");
    for (const int image : open.image_objects)
      body.append(" /Im" + std::to_string(image) + " " + std::to_string(image) + " 0 R");
    body.append(" >>");
  }
  body.append(" >>");
  if (content_object > 0) body.append(" /Contents " + std::to_string(content_object) + " 0 R");
  body.append(" >>");
  const int number = objects.reserve();
  objects.write_object(number, body);
  page_objects.push_back(number);
  page.reset();
}

int Document::State::write_outline() {
  if (outline.empty()) return 0;
  const int root = objects.reserve();
  std::vector<int> items(outline.size());
  for (int& item : items) item = objects.reserve();
  for (std::size_t i = 0; i < outline.size(); ++i) {
    std::string body = "<< /Title ";
    objects.append_string(&body, items[i], pdf_text_string(outline[i].title));
    body.append(" /Parent " + std::to_string(root) + " 0 R");
    if (i > 0) body.append(" /Prev " + std::to_string(items[i - 1]) + " 0 R");
    if (i + 1 < items.size()) body.append(" /Next " + std::to_string(items[i + 1]) + " 0 R");
    // The top of the page, at the zoom the reader has.
    body.append(" /Dest [" +
                std::to_string(page_objects.at(static_cast<std::size_t>(outline[i].page_index))) +
                " 0 R /XYZ null null null] >>");
    objects.write_object(items[i], body);
  }
  objects.write_object(root, "<< /Type /Outlines /First " + std::to_string(items.front()) +
                                 " 0 R /Last " + std::to_string(items.back()) + " 0 R /Count " +
                                 std::to_string(items.size()) + " >>");
  return root;
}

void Document::State::write_closing_objects() {
  const int outline_object = write_outline();
  const Dates dates = creation_dates();
  const std::string pdf_a_entries = settings.pdf_a ? write_pdf_a_objects(dates.xmp) : "";
  const int info_object = objects.reserve();
  write_info(info_object, dates.pdf);
  int encrypt_object = 0;
  if (security) {
    encrypt_object = objects.reserve();
    std::string body;
    security->append_dictionary(&body);
    objects.write_object(encrypt_object, body);
  }

  std::string catalog = "<< /Type /Catalog /Pages " + std::to_string(pages_object) + " 0 R";
  if (settings.open_fit_height) {
    // Fit the page's height to the window; null keeps the current left edge.
    catalog.append(" /OpenAction [" + std::to_string(page_objects.front()) + " 0 R /FitV null]");
  }
  if (outline_object > 0) {
    catalog.append(" /Outlines " + std::to_string(outline_object) + " 0 R /PageMode /UseOutlines");
  }
  catalog.append(pdf_a_entries);
  catalog.append(" >>");
  objects.write_object(catalog_object, catalog);

  std::string pages = "<< /Type /Pages /Count " + std::to_string(page_objects.size()) + " /Kids [";
  for (std::size_t i = 0; i < page_objects.size(); ++i) {
    if (i > 0) pages.push_back(i % 10 == 0 ? '\n' : ' ');
    pages.append(std::to_string(page_objects[i]) + " 0 R");
  }
  pages.append("] >>");
  objects.write_object(pages_object, pages);

  std::string trailer = "/Root " + std::to_string(catalog_object) + " 0 R /Info " +
                        std::to_string(info_object) + " 0 R";
  if (encrypt_object > 0) trailer.append(" /Encrypt " + std::to_string(encrypt_object) + " 0 R");
  // A document of fixed time is identified by what it holds.
  if (settings.fixed_time && !security) file_id = objects.digest();
  trailer.append(" /ID [");
  append_hex_string(&trailer, file_id);
  append_hex_string(&trailer, file_id);
  trailer.append("]");
  objects.write_trailer(trailer);
}

std::unique_ptr<Document> Document::create(platform::Platform& platform,
                                           const std::string& dest_path,
                                           const DocumentSettings& settings,
                                           std::string* problem) {
  auto state = std::make_unique<State>(platform, settings);
  State& s = *state;
  // Refused security settings are raised before anything is created.
  const bool encrypted = !settings.owner_password.empty();
  if (!settings.user_password.empty() && !encrypted)
    throw PdfError(kPdfErrSecurity, "An open password needs an owner password (masterpassword)");
  if (!settings.withheld.empty() && !encrypted)
    throw PdfError(kPdfErrSecurity, "Permissions need an owner password (masterpassword)");
  if (settings.pdf_a && encrypted)
    throw PdfError(kPdfErrSecurity, "A PDF/A document cannot be encrypted");
  s.file_id = new_file_id();
  if (encrypted) {
    const int revision = settings.version == PdfVersion::pdf_1_3 ? 2 : 3;
    s.security.emplace(revision, password_bytes(settings.user_password),
                       password_bytes(settings.owner_password),
                       permission_value(withheld_bits(settings.withheld), revision), s.file_id);
    s.objects.set_security(&*s.security);
  }
  const auto existing =
      settings.keep_existing_file ? PdfOutput::Existing::keep : PdfOutput::Existing::replace;
  if (!s.output.open(dest_path, existing, problem)) return nullptr;
  if (settings.fixed_time && !encrypted) s.objects.start_digest();
  auto document = std::unique_ptr<Document>(new Document(std::move(state)));
  document->guarded([&] {
    // The binary comment tells transfer tools that the file is not text.
    s.output.write(std::string("%PDF-") + (settings.version == PdfVersion::pdf_1_3 ? "1.3" : "1.4") +
                   "\n%\xE2\xE3\xCF\xD3\n");
    s.catalog_object = s.objects.reserve();
    s.pages_object = s.objects.reserve();
  });
  return document;
}

Document::Document(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Deleting an unfinished document removes its temporary file (PdfOutput's destructor).
Document::~Document() = default;

PdfVersion Document::version() const { return state_->settings.version; }

bool Document::pdf_a() const { return state_->settings.pdf_a; }

template <class Body>
auto Document::guarded(Body&& body) -> decltype(body()) {
  State& s = *state_;
  if (s.failed) throw PdfError(s.error_number, s.error_message);
  auto fail = [&s](int number, const std::string& message) {
    s.failed = true;
    s.error_number = number;
    s.error_message = message;
    s.output.abandon();
    s.page.reset();
  };
  try {
    return body();
  } catch (const PdfError& e) {
    fail(e.number(), e.what());
    throw;
  } catch (const std::bad_alloc&) {
    fail(kPdfErrMemory, "Out of memory");
  } catch (const std::exception& e) {
    fail(kPdfErrInternal, std::string("Internal error: ") + e.what());
  }
  throw PdfError(s.error_number, s.error_message);
}

std::optional<ImageRef> Document::add_image(PdfImage&& image, std::string* problem) {
  return guarded([&]() -> std::optional<ImageRef> {
    State& s = *state_;
    s.require_open("add_image");
    PdfImage owned = std::move(image);
    std::string why = check_image(owned);
    if (why.empty() && s.settings.pdf_a) why = pdf_a_problem(owned);
    if (!why.empty()) {
      if (problem != nullptr) *problem = std::move(why);
      return std::nullopt;
    }
    ImageRef ref;
    ref.natural_width = owned.natural_width;
    ref.natural_height = owned.natural_height;
    ref.orientation = owned.orientation >= 1 && owned.orientation <= 8 ? owned.orientation : 1;
    // PDF 1.3 has no soft masks: the alpha channel is left out there.
    ref.object_number = write_image_xobject(&s.objects, &s.flate, &owned,
                                            s.settings.version != PdfVersion::pdf_1_3);
    return ref;
  });
}

int Document::page_count() const {
  const State& s = *state_;
  return static_cast<int>(s.page_objects.size()) + (s.page ? 1 : 0);
}

void Document::add_outline_entry(std::string_view title, int page_index) {
  guarded([&] {
    State& s = *state_;
    s.require_open("add_outline_entry");
    if (page_index < 0 || page_index >= page_count())
      throw PdfError(kPdfErrParameter, "An outline entry must open a page of the document");
    s.outline.push_back({std::string(title), page_index});
  });
}

void Document::begin_page(double width, double height) {
  guarded([&] {
    State& s = *state_;
    s.require_no_page("begin_page");
    require_finite_positive(width, "The page width");
    require_finite_positive(height, "The page height");
    s.page.emplace();
    s.page->width = width;
    s.page->height = height;
  });
}

void Document::place(const ImageRef& image, const ImagePlacement& placement) {
  guarded([&] {
    State& s = *state_;
    s.require_page("place");
    if (image.object_number <= 0 || static_cast<std::size_t>(image.object_number) >= s.objects.size())
      throw PdfError(kPdfErrParameter, "Not an image of this document");
    if (!std::isfinite(placement.x) || !std::isfinite(placement.y))
      throw PdfError(kPdfErrParameter, "The reference point must be finite");

    FitRequest request;
    request.natural_width = image.natural_width;
    request.natural_height = image.natural_height;
    request.orientation = image.orientation;
    request.x = placement.x;
    request.y = placement.y;
    const bool in_box = placement.kind == ImagePlacement::Kind::fit_in_box;
    if (in_box) {
      if (!(placement.box_width > 0) || !(placement.box_height > 0))
        throw PdfError(kPdfErrParameter, "The box size must be positive");
      request.box_width = placement.box_width;
      request.box_height = placement.box_height;
      request.position_x = 50;
      request.position_y = 50;
      request.fit = FitMethod::meet;
    }
    const Placement where = pdfw::place(request);

    OpenPage& page = *s.page;
    if (!in_box) {
      // The page grows or shrinks to end at the image's upper right corner.
      const double width = where.left + where.width;
      const double height = where.bottom + where.height;
      if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        throw PdfError(kPdfErrParameter, "The image would give the page no size");
      page.width = width;
      page.height = height;
    }

    const Matrix& m = where.matrix;
    std::string& content = page.content;
    content.append("q\n");
    for (const double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
      append_number(&content, v);
      content.push_back(' ');
    }
    content.append("cm\n/Im" + std::to_string(image.object_number) + " Do\nQ\n");
    bool listed = false;
    for (const int object : page.image_objects) listed = listed || object == image.object_number;
    if (!listed) page.image_objects.push_back(image.object_number);
  });
}

void Document::end_page() {
  guarded([&] {
    State& s = *state_;
    s.require_page("end_page");
    s.write_page();
  });
}

bool Document::finish() {
  complete();
  return commit();
}

void Document::complete() {
  guarded([&] {
    State& s = *state_;
    s.require_no_page("finish");
    if (s.page_objects.empty()) throw PdfError(kPdfErrSequence, "The document has no page");
    s.write_closing_objects();
    s.output.complete();
  });
}

bool Document::commit() {
  return guarded([&] {
    State& s = *state_;
    const bool named = s.output.commit();
    s.finished = true;
    return named;
  });
}

void Document::abandon() {
  State& s = *state_;
  s.output.abandon();
  s.page.reset();
}

}  // namespace tessconv::pdfw
