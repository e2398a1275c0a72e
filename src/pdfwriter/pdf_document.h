// The document context behind PDF*: its parameters, its output file and the state of the
// document being written. Shared by the PDF_ functions and the internal entry points below.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdfwriter/pdf_encryption.h"
#include "pdfwriter/pdf_flate.h"
#include "pdfwriter/pdf_image.h"
#include "pdfwriter/pdf_object_writer.h"
#include "pdfwriter/pdf_output.h"
#include "pdfwriter/tiff_import.h"
#include "pdfwriter/pdflib.h"

namespace tessconv::pdfw {

enum class DocumentState {
  object,    // parameters may be set; no file yet
  document,  // the file is open, no page is
  page,      // a page is open
  closed,    // the document is finished
};

struct ImageSlot {
  int object_number = 0;  // 0: the handle is free
  double natural_width = 0;
  double natural_height = 0;
  int orientation = 1;
};

struct OpenPage {
  double width = 0;
  double height = 0;
  std::string content;             // the page's content stream, uncompressed
  std::vector<int> image_objects;  // image XObjects drawn on it, each once
};

// Places an image that is already in memory as PDF_load_image would place a loaded TIFF page:
// written to the file at once, returned as an image handle. -1 when the image cannot be written
// and "imagewarning" is "false"; otherwise such an image raises kPdfErrImage.
int add_image(PDF* p, PdfImage&& image);

}  // namespace tessconv::pdfw

struct PDF {
  tessconv::pdfw::DocumentState state = tessconv::pdfw::DocumentState::object;

  // The error raised last; once set, every call but PDF_delete raises it again.
  bool failed = false;
  int error_number = 0;
  std::string error_message;

  // Parameters.
  std::string compatibility = "1.4";
  std::string user_password;
  std::string master_password;
  bool permissions_given = false;
  std::uint32_t withheld_permissions = 0;
  bool image_warning = true;
  bool font_warning = true;  // kept for callers that set it; the writer embeds no fonts
  bool open_fit_height = false;
  std::vector<std::pair<std::string, std::string>> info;  // key, UTF-8 value; in order set

  // The document being written.
  tessconv::pdfw::PdfOutput output;
  tessconv::pdfw::ObjectWriter objects{&output};
  std::optional<tessconv::pdfw::StandardSecurity> security;
  std::unique_ptr<tessconv::pdfw::FlateCompressor> flate;
  std::string file_id;
  int catalog_object = 0;
  int pages_object = 0;
  std::vector<int> page_objects;  // the /Kids, in page order
  std::optional<tessconv::pdfw::OpenPage> page;
  std::vector<tessconv::pdfw::ImageSlot> images;  // by handle
  tessconv::pdfw::TiffPageSource tiff_source;     // the TIFF file pages were loaded from last
};

namespace tessconv::pdfw {

// Records error `number` on the context and abandons the unfinished output file.
void record_failure(PDF* p, int number, const std::string& message);

// Raises kPdfErrSequence unless the context is in one of `allowed`.
void require_state(const PDF* p, std::initializer_list<DocumentState> allowed, const char* call);

// Runs one call on the context: an earlier error is raised again without running `body`; an
// error raised by `body` is recorded (out of memory and foreign exceptions become PdfError) and
// raised to the caller's try frame.
template <class Body>
auto run_call(PDF* p, Body&& body) -> decltype(body()) {
  if (p == nullptr) throw PdfError(kPdfErrParameter, "No PDF context");
  if (p->failed) throw PdfError(p->error_number, p->error_message);
  try {
    return body();
  } catch (const PdfError& e) {
    record_failure(p, e.number(), e.what());
    throw;
  } catch (const std::bad_alloc&) {
    record_failure(p, kPdfErrMemory, "Out of memory");
  } catch (const std::exception& e) {
    record_failure(p, kPdfErrInternal, std::string("Internal error: ") + e.what());
  }
  throw PdfError(p->error_number, p->error_message);
}

}  // namespace tessconv::pdfw
