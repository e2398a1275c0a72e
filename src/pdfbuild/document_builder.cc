#include "pdfbuild/document_builder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/console.h"
#include "cli/settings.h"
#include "pdfbuild/image_pages.h"
#include "pdfbuild/security.h"
#include "pdfwriter/pdf_document.h"
#include "pdfwriter/tiff_import.h"
#include "platform/platform.h"
#include "sources/source_files.h"

namespace tessconv {

int converted_count = 0;
std::string build_source_path;

namespace {

constexpr const char* kCreator = "Tessivor (Client) v1.5";
// A failure report is one text of at most this many bytes.
constexpr std::size_t kMessageMax = 511;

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

// The document's settings: version, security, information, opening view.
pdfw::DocumentSettings document_settings() {
  pdfw::DocumentSettings settings;
  apply_security(&settings);
  settings.info.creator = kCreator;
  settings.info.author = conv_settings.doc_author;
  settings.info.subject = conv_settings.doc_subject;
  settings.info.title = conv_settings.doc_title;
  settings.info.keywords = conv_settings.doc_keywords;
  settings.open_fit_height = true;
  return settings;
}

enum class SetUp { ready, skipped, open_failed };

// The existence test and the file. Unless the document is ready for pages, the outcome has been
// reported.
SetUp open_document(std::unique_ptr<pdfw::Document>* document, const std::string& dest_path) {
  // A path longer than a path may be is a destination that cannot be opened.
  const bool fits = path_fits(dest_path);
  if (fits && destination_readable(dest_path) && conv_settings.overwrite_mode == "0") {
    report_skip_existing();
    return SetUp::skipped;
  }
  if (fits) *document = pdfw::Document::create(platform::current(), dest_path, document_settings());
  if (!*document) {
    report_open_failed(dest_path);
    return SetUp::open_failed;
  }
  return SetUp::ready;
}

void log_source_records(const std::string& dest_path, int pages_result) {
  log_write("%s\t", current_source_path.c_str());
  log_write("%s\t", dest_path.c_str());
  log_write("%s", pages_result == 0 ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
}

// Reports a library error raised inside a document's steps. The writer builds the document in
// a temporary file that only its finish moves onto the destination name, so an abandoned
// document never touched the destination: a file the user had under that name stays as it was.
void report_failure(const pdfw::PdfError& error, const std::string& dest_path) {
  std::string message;
  if (error.number() == pdfw::kPdfErrWrite) {
    message = "\nError:\nCouldn't write " + dest_path +
              ".\nEnsure your free disk space is enough!\n";
  } else {
    message = "\nError:\n" + std::string(error.what()) +
              "\nPlease contact support@tessconv.example with the error message above.\n";
  }
  if (message.size() > kMessageMax) message.resize(kMessageMax);
  if (status_shown()) console_print("%s", message.c_str());
  log_write("%s", message.c_str());
}

}  // namespace

int build_one_pdf(const std::string& dest_path) {
  std::unique_ptr<pdfw::Document> document;
  // A library error raised in any step of the document abandons it here.
  try {
    switch (open_document(&document, dest_path)) {
      case SetUp::skipped: return 1;
      case SetUp::open_failed: return -2;
      case SetUp::ready: break;
    }
    pdfw::PageLoader loader(platform::current());
    const int pages_result = add_image_pages(*document, loader, &build_source_path, converted_count);
    const bool converted = pages_result == 0;
    if (converted) ++converted_count;
    print_progress("Total File(s) Converted: " + std::to_string(converted_count));
    log_source_records(dest_path, pages_result);

    // A document that received no page leaves no file: a file that was already there is never
    // replaced by nothing.
    if (converted) {
      document->finish();
    } else {
      document->abandon();
    }
    return converted ? 1 : 0;
  } catch (const pdfw::PdfError& error) {
    report_failure(error, dest_path);
    return 0;
  } catch (const std::bad_alloc&) {
    report_no_context();
    return -2;
  }
}

int build_combined_pdf(const std::string& dest_path) {
  std::unique_ptr<pdfw::Document> document;
  try {
    if (open_document(&document, dest_path) != SetUp::ready) return 0;

    pdfw::PageLoader loader(platform::current());
    int sources_converted = 0;
    source_list.next_index = 0;
    while (next_source_file(conv_settings.source_mode) == 1) {
      build_source_path = current_source_path;
      if (!has_tiff_extension(build_source_path)) continue;
      const int pages_result = add_image_pages(*document, loader, &build_source_path, sources_converted);
      if (pages_result == 0) ++sources_converted;
      print_progress("Total File(s) Converted: " + std::to_string(sources_converted));
      log_source_records(dest_path, pages_result);
    }

    if (sources_converted > 0) {
      document->finish();
    } else {
      document->abandon();
    }
    log_write("\nTotal File(s) Converted: %d\n", sources_converted);
    return sources_converted > 0 ? 1 : 0;
  } catch (const pdfw::PdfError& error) {
    report_failure(error, dest_path);
    return 0;
  } catch (const std::bad_alloc&) {
    report_no_context();
    return 0;
  }
}

}  // namespace tessconv
