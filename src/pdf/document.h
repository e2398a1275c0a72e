// A PDF document being written: the writer's whole interface.
//
// A Document is created on a hidden temporary file beside its destination, receives pages and
// the images drawn on them, and is either finished (cross-reference table and trailer written,
// the file forced out and moved onto the destination name) or abandoned (the temporary file
// removed). No partial file is ever visible under the destination name, and a file already
// there is replaced only by a finished document, and only when the settings allow it.
//
// Objects reach the file as soon as they are complete: an image is written when it is added,
// a page when it is ended, so a document of any length holds one page's content in memory.
//
// Errors: every fallible call raises PdfError. Once one has been raised the document is
// abandoned, and every later call but abandon() raises the same error again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/encryption.h"
#include "pdf/error.h"
#include "pdf/image.h"

namespace tessconv::platform {
class Platform;
}

namespace tessconv::pdfw {

enum class PdfVersion { pdf_1_3, pdf_1_4 };

// The document information dictionary's texts (UTF-8, or Windows-1252 when not valid UTF-8);
// an empty text is left out. /Producer and /CreationDate are added by the writer.
struct DocumentInfo {
  std::string creator;
  std::string author;
  std::string subject;
  std::string title;
  std::string keywords;
};

struct DocumentSettings {
  // 1.3 encrypts with 40-bit RC4 keys (standard security handler revision 2), 1.4 with 128-bit
  // keys (revision 3) and writes soft masks.
  PdfVersion version = PdfVersion::pdf_1_4;
  // The document is encrypted when it has an owner password. An open password, or withheld
  // permissions, without one are refused (kPdfErrSecurity).
  std::string owner_password;
  std::string user_password;  // the open password; empty: none
  PermissionSet withheld;
  DocumentInfo info;
  bool open_fit_height = false;  // the first page opens with its height fitted to the window
  // A file under the destination name when the document is finished is kept, and the document
  // dropped (finish() returns false); otherwise the document replaces it.
  bool keep_existing_file = false;
  // Set (seconds since 1970-01-01 UTC): the document's date is that moment, written in UTC, and
  // an unencrypted document's identifier is a digest of its objects, so that the same pages
  // and settings give the same bytes. An encrypted document's identifier stays random: it salts
  // the key, and a derived one would let two documents share a key stream.
  std::optional<std::int64_t> fixed_time;
  // PDF/A-2b (ISO 19005-2, level B): an sRGB output intent, XMP metadata that mirrors the
  // document information, and no image the standard forbids: add_image refuses LZW data and
  // CMYK samples without an ICC profile of their own. It cannot be encrypted (kPdfErrSecurity).
  bool pdf_a = false;
};

// An image already in the document, as pages draw it.
struct ImageRef {
  int object_number = 0;
  double natural_width = 0;  // points, of the stored raster
  double natural_height = 0;
  int orientation = 1;  // TIFF Orientation 1..8, applied when the image is placed
};

// Where an image goes on the open page.
struct ImagePlacement {
  enum class Kind {
    fit_in_box,    // scaled by one factor to lie wholly in the box, centred in it
    natural_size,  // at its natural size, lower left at (x, y); the page ends at its corner
  };
  Kind kind = Kind::natural_size;
  double x = 0;  // the box's or the image's lower left corner
  double y = 0;
  double box_width = 0;  // fit_in_box only
  double box_height = 0;

  static ImagePlacement in_box(double x, double y, double width, double height) {
    return {Kind::fit_in_box, x, y, width, height};
  }
  static ImagePlacement at_natural_size() { return {}; }
};

class Document {
 public:
  // Creates the temporary file for `dest_path`. Null, with the system's reason in `problem` when
  // one is given, when the destination cannot be created or replaced (its folder is missing or
  // not writable, or the name is a folder or a device); refused security settings raise
  // kPdfErrSecurity before anything is created.
  static std::unique_ptr<Document> create(platform::Platform& platform,
                                          const std::string& dest_path,
                                          const DocumentSettings& settings,
                                          std::string* problem = nullptr);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Writes the image to the file at once; pages then draw it by reference. Null, with the
  // reason in `problem`, when the image is not one the writer can write (check_image).
  std::optional<ImageRef> add_image(PdfImage&& image, std::string* problem);

  void begin_page(double width, double height);
  // Pages begun so far, the open one included.
  int page_count() const;
  // An outline entry (a bookmark) titled `title`, after those added before, that opens page
  // `page_index` (0-based, a page already begun); readers show the outline when the document is
  // opened. kPdfErrParameter for a page not begun.
  void add_outline_entry(std::string_view title, int page_index);
  void place(const ImageRef& image, const ImagePlacement& placement);
  void end_page();

  // Completes the document and moves it onto its destination name: true. False when the
  // settings keep an existing file and one had the name by then: it stays as it was, and the
  // document's file is gone. kPdfErrWrite when any of it fails (the temporary file is then gone).
  // A document of no page cannot be finished.
  bool finish();
  // finish() in two steps, so that documents completed side by side take their names in order:
  // complete() writes the rest of the document and forces it onto the disk, commit() moves it
  // onto its name (false as finish() says). Each raises kPdfErrWrite when it fails.
  void complete();
  bool commit();
  // Removes the unfinished or uncommitted file. Never fails.
  void abandon();

  PdfVersion version() const;
  bool pdf_a() const;

 private:
  struct State;
  explicit Document(std::unique_ptr<State> state);
  template <class Body>
  auto guarded(Body&& body) -> decltype(body());

  std::unique_ptr<State> state_;
};

}  // namespace tessconv::pdfw
