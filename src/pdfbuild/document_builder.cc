#include "pdfbuild/document_builder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/console.h"
#include "cli/settings.h"
#include "pdfbuild/image_pages.h"
#include "pdfbuild/security.h"
#include "pdfwriter/pdflib.h"
#include "platform/platform.h"
#include "sources/source_files.h"

namespace tessconv {

int converted_count = 0;
std::string build_source_path;

namespace {

constexpr const char* kCreator = "Tessivor (Client) v1.5";
// A failure report is one text of at most this many bytes.
constexpr std::size_t kMessageMax = 511;
// The blank page that lets the writer finish a document that received no page (A4 portrait).
constexpr double kBlankWidth = 595.0;
constexpr double kBlankHeight = 842.0;

void report_no_context() {
  constexpr const char* kText = "Couldn't create PDF object (out of memory)!\n";
  if (status_shown()) console_print("%s", kText);
  log_write("%s", kText);
}

// The existence test: a destination that can be opened for reading exists. A FIFO, socket or
// device under the name is there without being opened: opening a FIFO for reading would wait
// for a writer, and the run with it.
bool destination_readable(const std::string& dest_path) {
  std::error_code ec;
  const auto type = std::filesystem::status(dest_path, ec).type();
  if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
      type == std::filesystem::file_type::block || type == std::filesystem::file_type::character)
    return true;
  std::FILE* f = std::fopen(dest_path.c_str(), "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Whether anything at all is there under the name, readable or not.
bool destination_present(const std::string& dest_path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(dest_path, ec));
}

void report_skip_existing() {
  if (status_shown()) console_print("\nDestination PDF file already exist,skip building it.\n");
  log_write("\nDestination PDF file already exist, skip building it.\n");
}

void report_open_failed(const std::string& dest_path) {
  constexpr const char* kFirst =
      "\n\nDestination PDF file open failed. (file name invalid? or file already opened?)\n";
  if (status_shown()) {
    console_print("%s", kFirst);
    console_print("Destination PDF file name: %s\n\n", dest_path.c_str());
  }
  log_write("%s", kFirst);
  log_write("Destination PDF file name: %s\n\n", dest_path.c_str());
}

// The version comes first, then the passwords and permissions, all before the file is opened.
void set_version_and_security(PDF* p) {
  // RC4 key length follows the version: 40-bit keys in PDF 1.3, 128-bit keys in PDF 1.4.
  PDF_set_parameter(p, "compatibility", conv_settings.security_level_value == 1 ? "1.3" : "1.4");
  apply_security(p);
}

enum class SetUp { ready, skipped, open_failed };

// The existence test, the file, its information and opening view. Unless the document is ready
// for pages, the context has been deleted and the outcome reported.
SetUp open_document(PDF* p, const std::string& dest_path) {
  // A path longer than a path may be is a destination that cannot be opened.
  const bool fits = path_fits(dest_path);
  if (fits && destination_readable(dest_path) && conv_settings.overwrite_mode == "0") {
    PDF_delete(p);
    report_skip_existing();
    return SetUp::skipped;
  }
  if (!fits || PDF_open_file(p, dest_path.c_str()) == -1) {
    PDF_delete(p);
    report_open_failed(dest_path);
    return SetUp::open_failed;
  }
  PDF_set_info(p, "Creator", kCreator);
  const std::pair<const char*, const std::string*> entries[] = {
      {"Author", &conv_settings.doc_author},
      {"Subject", &conv_settings.doc_subject},
      {"Title", &conv_settings.doc_title},
      {"Keywords", &conv_settings.doc_keywords},
  };
  for (const auto& [key, text] : entries) {
    if (!text->empty()) PDF_set_info(p, key, text->c_str());
  }
  PDF_set_parameter(p, "imagewarning", "false");
  PDF_set_parameter(p, "fontwarning", "false");
  PDF_set_parameter(p, "openaction", "type fitheight");
  return SetUp::ready;
}

void log_source_records(const std::string& dest_path, int pages_result) {
  log_write("%s\t", current_source_path.c_str());
  log_write("%s\t", dest_path.c_str());
  log_write("%s", pages_result == 0 ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
}

// Ends a document that received no page without leaving a file. The writer cannot finish a
// document of no page, so it gets a blank one, is finished, and the file removed. A file that
// was already there (overwrite mode "1") is never replaced by nothing: then the document is
// abandoned, which leaves the destination as it was.
void discard_empty_document(PDF* p, const std::string& dest_path, bool dest_was_present) {
  if (dest_was_present) return;  // PDF_delete in the caller abandons the unfinished document
  PDF_begin_page(p, kBlankWidth, kBlankHeight);
  PDF_end_page(p);
  PDF_close(p);
  platform::current().delete_file(dest_path);
}

// Reports a library error raised inside a document's steps and abandons the document. The writer
// builds the document in a temporary file that only the final step of PDF_close moves onto the
// destination name, so an abandoned document never touched the destination: PDF_delete removes
// the temporary file, and a file the user had under that name stays as it was.
void handle_failure(PDF* p, const PdfError& error, const std::string& dest_path) {
  std::string message;
  if (PDF_get_errnum(p) == kPdfErrWrite) {
    message = "\nError:\nCouldn't write " + dest_path +
              ".\nEnsure your free disk space is enough!\n";
  } else {
    const char* text = PDF_get_errmsg(p);
    message = "\nError:\n" + std::string(text != nullptr && text[0] != '\0' ? text : error.what()) +
              "\nPlease contact support@tessconv.example with the error message above.\n";
  }
  if (message.size() > kMessageMax) message.resize(kMessageMax);
  if (status_shown()) console_print("%s", message.c_str());
  log_write("%s", message.c_str());
  PDF_delete(p);
}

}  // namespace

int build_one_pdf(const std::string& dest_path, PageCopier& copier) {
  PDF* p = PDF_new();
  if (p == nullptr) {
    report_no_context();
    return -2;
  }
  // A library error raised in any step of the document, its version and security included,
  // abandons the document here.
  try {
    set_version_and_security(p);
    const bool dest_was_present = destination_present(dest_path);
    switch (open_document(p, dest_path)) {
      case SetUp::skipped: return 1;
      case SetUp::open_failed: return -2;
      case SetUp::ready: break;
    }

    const int pages_result = add_image_pages(p, &build_source_path, converted_count, copier);
    const bool converted = pages_result == 0;
    if (converted) ++converted_count;
    print_progress("Total File(s) Converted: " + std::to_string(converted_count));
    log_source_records(dest_path, pages_result);

    if (converted) {
      PDF_close(p);
    } else {
      discard_empty_document(p, dest_path, dest_was_present);
    }
    PDF_delete(p);
    return converted ? 1 : 0;
  } catch (const PdfError& error) {
    handle_failure(p, error, dest_path);
    return 0;
  }
}

int build_combined_pdf(const std::string& dest_path, PageCopier& copier) {
  PDF* p = PDF_new();
  if (p == nullptr) {
    report_no_context();
    return 0;
  }
  try {
    set_version_and_security(p);
    const bool dest_was_present = destination_present(dest_path);
    if (open_document(p, dest_path) != SetUp::ready) return 0;

    int sources_converted = 0;
    source_list.next_index = 0;
    while (next_source_file(conv_settings.source_mode) == 1) {
      build_source_path = current_source_path;
      if (!has_tiff_extension(build_source_path)) continue;
      const int pages_result = add_image_pages(p, &build_source_path, sources_converted, copier);
      if (pages_result == 0) ++sources_converted;
      print_progress("Total File(s) Converted: " + std::to_string(sources_converted));
      log_source_records(dest_path, pages_result);
    }

    if (sources_converted > 0) {
      PDF_close(p);
    } else {
      discard_empty_document(p, dest_path, dest_was_present);
    }
    log_write("\nTotal File(s) Converted: %d\n", sources_converted);
    PDF_delete(p);
    return sources_converted > 0 ? 1 : 0;
  } catch (const PdfError& error) {
    handle_failure(p, error, dest_path);
    return 0;
  }
}

}  // namespace tessconv
