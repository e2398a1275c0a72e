// tessconv's PDF writer, behind a small function interface of contexts, parameters, pages and
// images. One context (PDF*) stands for one document.
//
// Errors: a call that fails raises PdfError (number and message), which the caller catches
// around its document steps (the try frame). The number and text of the last error raised stay
// available through PDF_get_errnum / PDF_get_errmsg. Once an error has been raised, every call
// on that context except PDF_delete and the two getters raises the same error again and changes
// nothing; PDF_delete releases the context and removes any unfinished output file.
//
// Output: PDF_open_file writes to a hidden temporary file in the destination folder; PDF_close
// writes the cross-reference table and trailer, flushes, and renames the file onto the
// destination. No partial file is ever visible under the destination name.
#pragma once

#include <stdexcept>
#include <string>

struct PDF;  // one document context

// Error numbers.
inline constexpr int kPdfErrWrite = 1014;       // the output file could not be written
inline constexpr int kPdfErrParameter = 1100;   // unknown or invalid parameter / option list
inline constexpr int kPdfErrSequence = 1200;    // call not allowed in the current state
inline constexpr int kPdfErrSecurity = 1300;    // refused security settings
inline constexpr int kPdfErrImage = 1400;       // image could not be loaded (imagewarning true)
inline constexpr int kPdfErrMemory = 1500;      // out of memory
inline constexpr int kPdfErrInternal = 1900;    // a fault inside the writer or a library it uses

class PdfError : public std::runtime_error {
 public:
  PdfError(int number, const std::string& message) : std::runtime_error(message), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Process-wide start and stop of the writer's support (idempotent).
void PDF_boot();
void PDF_shutdown();

// A new context, or nullptr when memory is short.
PDF* PDF_new();
void PDF_delete(PDF* p);

// Parameters: "compatibility" ("1.3" | "1.4"), "userpassword", "masterpassword",
// "permissions" (keywords "noprint nomodify nocopy noannots noassemble noaccessible noforms
// nohiresprint", space separated), "imagewarning" ("true" | "false"), "fontwarning",
// "openaction" ("type fitheight"). Unknown keys or values raise kPdfErrParameter.
void PDF_set_parameter(PDF* p, const char* key, const char* value);
// Document information: "Creator", "Author", "Subject", "Title", "Keywords" (UTF-8 text).
void PDF_set_info(PDF* p, const char* key, const char* value);

// Starts writing the document; -1 (nothing raised) when the destination cannot be created.
// Refused security settings (an open password without an owner password) raise kPdfErrSecurity.
int PDF_open_file(PDF* p, const char* filename);
// Completes the document and moves it onto its destination name.
void PDF_close(PDF* p);

void PDF_begin_page(PDF* p, double width, double height);
void PDF_end_page(PDF* p);

// Loads page N of a TIFF: imagetype "tiff", optlist "page N" (1-based). Returns an image handle,
// or -1 when the page cannot be loaded and "imagewarning" is "false" (else raises kPdfErrImage).
int PDF_load_image(PDF* p, const char* imagetype, const char* filename, int len,
                   const char* optlist);
void PDF_close_image(PDF* p, int image);
// Places an image on the current page. optlist: "boxsize {w h} position {px py} fitmethod meet"
// (scale to fit the box at (x, y), centred by position percentages) or "adjustpage" (natural
// size at (x, y), page resized to the image).
void PDF_fit_image(PDF* p, int image, double x, double y, const char* optlist);

int PDF_get_errnum(PDF* p);
const char* PDF_get_errmsg(PDF* p);
