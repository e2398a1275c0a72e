// The document's life: context, parameters, document information, opening the output file,
// pages, and the closing objects (information, encryption, catalog, page tree, trailer).
#include "pdfwriter/pdf_document.h"

#include <cmath>
#include <cstdio>

#include "pdfwriter/option_list.h"
#include "pdfwriter/pdf_syntax.h"
#include "pdfwriter/pdf_text.h"
#include "platform/platform.h"

using tessconv::pdfw::DocumentState;

namespace tessconv::pdfw {

namespace {

// The phrases finish the sentence "<call> cannot be called ..." built in require_state. The
// default branch covers DocumentState::closed.
const char* state_name(DocumentState state) {
  switch (state) {
    case DocumentState::object: return "before the file is opened";
    case DocumentState::document: return "outside a page";
    case DocumentState::page: return "inside a page";
    default: return "after the document was closed";
  }
}

// A null value becomes an empty string, so PDF_set_info stores an empty entry instead of
// constructing a std::string from null.
std::string text_or_empty(const char* text) { return text == nullptr ? std::string() : text; }

// Only the exact lowercase words are accepted. "True", "1" or "no" raise kPdfErrParameter, and the
// message names both the key and the value.
bool parse_boolean(const std::string& key, const std::string& value) {
  if (value == "true") return true;
  if (value == "false") return false;
  throw PdfError(kPdfErrParameter, "Parameter " + key + " needs true or false, not '" + value + "'");
}

// NaN and infinities fail isfinite, so only finite values strictly above zero pass. A width of 0,
// as in the "empty page" test, raises kPdfErrParameter.
void require_finite_positive(double value, const char* what) {
  if (!std::isfinite(value) || value <= 0)
    throw PdfError(kPdfErrParameter, std::string(what) + " must be a positive number");
}

// Two equal 16-byte elements: the document's permanent and changing identifiers, both new.
// The first one also salts the encryption key.
std::string new_file_id() {
  // The string starts as 16 zero bytes and is then overwritten with platform randomness. The same
  // string is later written twice into the trailer's /ID and handed to StandardSecurity.
  std::string id(16, '\0');
  platform::fill_random(id.data(), id.size());
  return id;
}

// Encryption is on only when a master password is set. A user password or withheld permissions
// without one raise kPdfErrSecurity. This must run after file_id is filled, because the id goes
// into the security handler.
void begin_encryption(PDF* p) {
  const bool encrypted = !p->master_password.empty();
  if (!p->user_password.empty() && !encrypted)
    throw PdfError(kPdfErrSecurity,
                   "An open password needs an owner password (masterpassword)");
  if (p->permissions_given && !encrypted)
    throw PdfError(kPdfErrSecurity, "Permissions need an owner password (masterpassword)");
  if (!encrypted) return;
  // Compatibility "1.3" gives revision 2, and "1.4" (the only other accepted value) gives revision
  // 3. The revision also shapes the permission value.
  const int revision = p->compatibility == "1.3" ? 2 : 3;
  p->security.emplace(revision, password_bytes(p->user_password),
                      password_bytes(p->master_password),
                      permission_value(p->withheld_permissions, revision), p->file_id);
  // The writer keeps a pointer into the optional, so security must not be reset while the writer
  // still holds it. PDF_open_file clears both together.
  p->objects.set_security(&*p->security);
}

void write_info(PDF* p, int number) {
  std::string body = "<<";
  // Each value goes through append_string with this object's number instead of being appended raw.
  // The test reads the entries back identically with and without a master password.
  auto entry = [&](const std::string& key, const std::string& bytes) {
    body.push_back(' ');
    append_name(&body, key);
    body.push_back(' ');
    p->objects.append_string(&body, number, bytes);
  };
  // Caller entries come first, in the order first set. Producer and CreationDate are always
  // appended after them, which is why PDF_set_info refuses "Producer".
  for (const auto& [key, value] : p->info) entry(key, pdf_text_string(value));
  entry("Producer", "tessconv");
  const platform::LocalTime t = platform::current().local_time();
  char date[32];
  // "D:" plus 14 digits is 16 characters plus the NUL, well inside the 32-byte buffer for
  // four-digit years.
  std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  entry("CreationDate", date);
  body.append(" >>");
  p->objects.write_object(number, body);
}

// Page contents shorter than this go into the file as they are.
constexpr std::size_t kCompressedContentBytes = 256;

// The content stream is reserved and written before the page object, so its number is known for
// /Contents. The page's own number is reserved only afterwards. Resetting page at the end is what
// lets PDF_end_page return to the document state.
void write_page(PDF* p) {
  OpenPage& page = *p->page;
  int content_object = 0;
  if (!page.content.empty()) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(page.content.data());
    content_object = p->objects.reserve();
    // Content of 255 bytes or fewer is stored raw. For example, a single cm/Do placement of about
    // 40 bytes takes this branch, while 256 bytes or more are Flate-compressed.
    if (page.content.size() < kCompressedContentBytes) {
      // A line or two placing an image: compressed it would only grow.
      ScratchBytes data(text, text + page.content.size());
      p->objects.write_stream(content_object, "", data.data(), data.size());
    } else {
      ScratchBytes data = p->flate->compress(text, page.content.size());
      p->objects.write_stream(content_object, "/Filter /FlateDecode", data.data(), data.size());
    }
  }
  // pages_object was reserved at open but is written only in finish_document, so every page points
  // forward to it.
  std::string body = "<< /Type /Page /Parent " + std::to_string(p->pages_object) +
                     " 0 R /MediaBox [0 0 ";
  append_number(&body, page.width);
  body.push_back(' ');
  append_number(&body, page.height);
  body.append("] /Resources <<");
  if (!page.image_objects.empty()) {
    body.append(" /ProcSet [/PDF /ImageB /ImageC /ImageI] /XObject <<");
    // The XObject name is built from the object number. Object 7 gives "/Im7 7 0 R", and
    // image_objects lists each image once, so the names cannot clash.
    for (const int image : page.image_objects)
      body.append(" /Im" + std::to_string(image) + " " + std::to_string(image) + " 0 R");
    body.append(" >>");
  } else {
    body.append(" /ProcSet [/PDF]");
  }
  body.append(" >>");
  // A page with no drawing gets no content object and no /Contents key.
  if (content_object > 0) body.append(" /Contents " + std::to_string(content_object) + " 0 R");
  body.append(" >>");
  const int number = p->objects.reserve();
  p->objects.write_object(number, body);
  p->page_objects.push_back(number);
  p->page.reset();
}

void finish_document(PDF* p) {
  // An empty document raises kPdfErrSequence before any closing object is written.
  if (p->page_objects.empty())
    throw PdfError(kPdfErrSequence, "The document has no page");
  const int info_object = p->objects.reserve();
  write_info(p, info_object);
  int encrypt_object = 0;
  if (p->security) {
    encrypt_object = p->objects.reserve();
    std::string body;
    p->security->append_dictionary(&body);
    p->objects.write_object(encrypt_object, body);
  }

  std::string catalog = "<< /Type /Catalog /Pages " + std::to_string(p->pages_object) + " 0 R";
  // The open action targets the first page written, page_objects.front(), which is non-empty after
  // the check above.
  if (p->open_fit_height) {
    // Fit the page's height to the window; null keeps the current left edge.
    catalog.append(" /OpenAction [" + std::to_string(p->page_objects.front()) +
                   " 0 R /FitV null]");
  }
  catalog.append(" >>");
  p->objects.write_object(p->catalog_object, catalog);

  std::string pages = "<< /Type /Pages /Count " + std::to_string(p->page_objects.size()) +
                      " /Kids [";
  for (std::size_t i = 0; i < p->page_objects.size(); ++i) {
    // A line break goes before every tenth reference (i = 10, 20, ...), and spaces go elsewhere.
    // This keeps long /Kids arrays on short lines.
    if (i > 0) pages.push_back(i % 10 == 0 ? '\n' : ' ');
    pages.append(std::to_string(p->page_objects[i]) + " 0 R");
  }
  pages.append("] >>");
  p->objects.write_object(p->pages_object, pages);

  std::string trailer = "/Root " + std::to_string(p->catalog_object) + " 0 R /Info " +
                        std::to_string(info_object) + " 0 R";
  if (encrypt_object > 0) trailer.append(" /Encrypt " + std::to_string(encrypt_object) + " 0 R");
  trailer.append(" /ID [");
  // Both /ID elements hold the same file_id, the one that also salted the encryption key.
  append_hex_string(&trailer, p->file_id);
  append_hex_string(&trailer, p->file_id);
  trailer.append("]");
  p->objects.write_trailer(trailer);
  // Only after the trailer is written is the output finished. The tests show the destination name
  // appears only at this point.
  p->output.finish();
}

}  // namespace

// Sets the sticky error that run_call raises on every later call. The output, open page, image
// slots and TIFF source are all dropped, so nothing unfinished remains on disk.
void record_failure(PDF* p, int number, const std::string& message) {
  p->failed = true;
  p->error_number = number;
  p->error_message = message;
  p->output.abandon();
  p->page.reset();
  p->images.clear();
  p->tiff_source.release();
}

void require_state(const PDF* p, std::initializer_list<DocumentState> allowed, const char* call) {
  for (const DocumentState s : allowed) {
    if (p->state == s) return;
  }
  // Reached only when no allowed state matches; the message names the call and the current state.
  throw PdfError(kPdfErrSequence,
                 std::string(call) + " cannot be called " + state_name(p->state));
}

}  // namespace tessconv::pdfw

using namespace tessconv::pdfw;

// Nothing is process-wide: every context carries all it needs.
void PDF_boot() {}
void PDF_shutdown() {}

// nothrow new gives a null context on exhaustion instead of throwing through the C interface.
// run_call then raises kPdfErrParameter for that null context.
PDF* PDF_new() { return new (std::nothrow) PDF; }

void PDF_delete(PDF* p) {
  // Deleting the context closes and removes an unfinished output file (PdfOutput's destructor).
  delete p;
}

void PDF_set_parameter(PDF* p, const char* key, const char* value) {
  run_call(p, [&] {
    if (key == nullptr || value == nullptr)
      throw PdfError(kPdfErrParameter, "PDF_set_parameter needs a key and a value");
    const std::string k = key;
    const std::string v = value;
    // These four are read when the file is opened, by begin_encryption and the header, so they may
    // be set only in the object state.
    const bool file_settings =
        k == "compatibility" || k == "userpassword" || k == "masterpassword" || k == "permissions";
    // The c_str of the temporary stays valid until the full expression ends, which covers the
    // whole require_state call.
    if (file_settings) require_state(p, {DocumentState::object}, ("Parameter " + k).c_str());
    else require_state(p, {DocumentState::object, DocumentState::document, DocumentState::page},
                       ("Parameter " + k).c_str());

    if (k == "compatibility") {
      if (v != "1.3" && v != "1.4")
        throw PdfError(kPdfErrParameter, "Unsupported PDF version '" + v + "'");
      p->compatibility = v;
    } else if (k == "userpassword") {
      p->user_password = v;
    } else if (k == "masterpassword") {
      p->master_password = v;
    } else if (k == "permissions") {
      std::uint32_t bits = 0;
      std::string unknown;
      if (!parse_permissions(v, &bits, &unknown))
        throw PdfError(kPdfErrParameter, "Unknown permission '" + unknown + "'");
      p->withheld_permissions = bits;
      // permissions_given is true only when some permission is actually withheld. A list that
      // withholds nothing does not demand a master password.
      p->permissions_given = bits != 0;
    } else if (k == "imagewarning") {
      p->image_warning = parse_boolean(k, v);
    } else if (k == "fontwarning") {
      p->font_warning = parse_boolean(k, v);
    } else if (k == "openaction") {
      // "fitheight" is the only accepted type. An empty list parses to no type, so it turns the
      // open action off again.
      static const OptionSpec kSpecs[] = {
          {"type", OptionSpec::Kind::keyword, 1, {"fitheight"}},
      };
      // Unknown keys or words raise kPdfErrParameter from OptionList::parse, and run_call records
      // them.
      const OptionList options = OptionList::parse(v, kSpecs);
      p->open_fit_height = options.find("type") != nullptr;
    } else {
      throw PdfError(kPdfErrParameter, "Unknown parameter '" + k + "'");
    }
  });
}

void PDF_set_info(PDF* p, const char* key, const char* value) {
  run_call(p, [&] {
    require_state(p, {DocumentState::object, DocumentState::document, DocumentState::page},
                  "PDF_set_info");
    const std::string k = text_or_empty(key);
    // Producer is missing here because write_info always writes its own.
    if (k != "Creator" && k != "Author" && k != "Subject" && k != "Title" && k != "Keywords")
      throw PdfError(kPdfErrParameter, "Unknown document information key '" + k + "'");
    // A key set again is replaced in place and keeps its first position in the output.
    for (auto& entry : p->info) {
      if (entry.first == k) {
        entry.second = text_or_empty(value);
        return;
      }
    }
    p->info.emplace_back(k, text_or_empty(value));
  });
}

int PDF_open_file(PDF* p, const char* filename) {
  return run_call(p, [&] {
    // Open may run only once, in the object state. After a -1 result the state stays object, so
    // settings can be changed and open tried again.
    require_state(p, {DocumentState::object}, "PDF_open_file");
    // Refused security settings are raised before anything is created.
    p->file_id = new_file_id();
    begin_encryption(p);
    // An unopenable path is a result, -1, not an error. The security just built is undone so the
    // context is as before the call.
    if (filename == nullptr || !p->output.open(filename)) {
      p->objects.set_security(nullptr);
      p->security.reset();
      return -1;
    }
    p->flate = std::make_unique<FlateCompressor>();
    // The binary comment tells transfer tools that the file is not text.
    p->output.write("%PDF-" + p->compatibility + "\n%\xE2\xE3\xCF\xD3\n");
    // The catalog and page tree numbers are reserved up front so pages can reference the tree long
    // before it is written at close.
    p->catalog_object = p->objects.reserve();
    p->pages_object = p->objects.reserve();
    p->state = DocumentState::document;
    return 1;
  });
}

void PDF_close(PDF* p) {
  run_call(p, [&] {
    require_state(p, {DocumentState::document}, "PDF_close");
    // The TIFF source is released before the closing objects are written. State becomes closed
    // only if finish_document did not throw.
    p->tiff_source.release();
    finish_document(p);
    p->images.clear();
    p->state = DocumentState::closed;
  });
}

void PDF_begin_page(PDF* p, double width, double height) {
  run_call(p, [&] {
    require_state(p, {DocumentState::document}, "PDF_begin_page");
    // Both sizes are checked before page.emplace, so a refused size leaves no open page.
    require_finite_positive(width, "The page width");
    require_finite_positive(height, "The page height");
    p->page.emplace();
    p->page->width = width;
    p->page->height = height;
    p->state = DocumentState::page;
  });
}

void PDF_end_page(PDF* p) {
  run_call(p, [&] {
    // write_page clears the page; the state then returns to document for the next PDF_begin_page.
    require_state(p, {DocumentState::page}, "PDF_end_page");
    write_page(p);
    p->state = DocumentState::document;
  });
}

// A null context reads as no error rather than crashing, since these are called after failed
// calls.
int PDF_get_errnum(PDF* p) { return p == nullptr ? 0 : p->error_number; }

const char* PDF_get_errmsg(PDF* p) { return p == nullptr ? "" : p->error_message.c_str(); }
