#include "pdfbuild/document_job.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "pdfbuild/security.h"
#include "pdfwriter/pdflib.h"
#include "sources/source_files.h"

namespace tessconv {
namespace {

constexpr const char* kCreator = "Tessivor (Client) v1.5";
// A failure report is one text of at most this many bytes.
constexpr std::size_t kMessageMax = 511;
// The blank page that lets the writer finish a document that received no page (A4 portrait).
constexpr double kBlankWidth = 595.0;
constexpr double kBlankHeight = 842.0;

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

void report_no_context(Reporter& reporter) {
  constexpr const char* kText = "Couldn't create PDF object (out of memory)!\n";
  reporter.status("%s", kText);
  reporter.log("%s", kText);
}

void report_skip_existing(Reporter& reporter) {
  reporter.status("\nDestination PDF file already exist,skip building it.\n");
  reporter.log("\nDestination PDF file already exist, skip building it.\n");
}

void report_open_failed(Reporter& reporter, const std::string& dest_path) {
  constexpr const char* kFirst =
      "\n\nDestination PDF file open failed. (file name invalid? or file already opened?)\n";
  reporter.status("%s", kFirst);
  reporter.status("Destination PDF file name: %s\n\n", dest_path.c_str());
  reporter.log("%s", kFirst);
  reporter.log("Destination PDF file name: %s\n\n", dest_path.c_str());
}

}  // namespace

DocumentJob::DocumentJob(const Config& config, Reporter& reporter, platform::Platform& os,
                         PageCopier& copier, std::string dest_path, int converted_before)
    : config_(config),
      reporter_(reporter),
      os_(os),
      dest_path_(std::move(dest_path)),
      converted_before_(converted_before),
      layout_(config.page_size),
      image_pages_(config.pages, layout_, reporter, os, copier) {}

DocumentJob::~DocumentJob() { abandon(); }

void DocumentJob::abandon() {
  if (p_ != nullptr) PDF_delete(p_);
  p_ = nullptr;
}

// The writer builds the document in a temporary file that only the final step of PDF_close
// moves onto the destination name, so an abandoned document never touched the destination:
// PDF_delete removes the temporary file, and a file the user had under that name stays as it
// was.
void DocumentJob::fail(const PdfError& error) {
  std::string message;
  if (PDF_get_errnum(p_) == kPdfErrWrite) {
    message = "\nError:\nCouldn't write " + dest_path_ +
              ".\nEnsure your free disk space is enough!\n";
  } else {
    const char* text = PDF_get_errmsg(p_);
    message = "\nError:\n" + std::string(text != nullptr && text[0] != '\0' ? text : error.what()) +
              "\nPlease contact support@tessconv.example with the error message above.\n";
  }
  if (message.size() > kMessageMax) message.resize(kMessageMax);
  reporter_.status("%s", message.c_str());
  reporter_.log("%s", message.c_str());
  abandon();
}

JobOpening DocumentJob::open() {
  p_ = PDF_new();
  if (p_ == nullptr) {
    report_no_context(reporter_);
    return JobOpening::failed;
  }
  // A library error raised in any step of the document, its version and security included,
  // abandons the document.
  try {
    // The version comes first, then the passwords and permissions, all before the file is
    // opened. RC4 key length follows the version: 40-bit keys in PDF 1.3, 128-bit keys in
    // PDF 1.4.
    PDF_set_parameter(p_, "compatibility",
                      config_.security_level == SecurityLevel::rc4_40 ? "1.3" : "1.4");
    apply_security(p_, config_);
    dest_was_present_ = destination_present(dest_path_);

    // A path longer than a path may be is a destination that cannot be opened.
    const bool fits = path_fits(dest_path_);
    if (fits && destination_readable(dest_path_) && !config_.overwrite_existing) {
      abandon();
      report_skip_existing(reporter_);
      return JobOpening::skipped;
    }
    if (!fits || PDF_open_file(p_, dest_path_.c_str()) == -1) {
      abandon();
      report_open_failed(reporter_, dest_path_);
      return JobOpening::failed;
    }
    PDF_set_info(p_, "Creator", kCreator);
    const std::pair<const char*, const std::string*> entries[] = {
        {"Author", &config_.info.author},
        {"Subject", &config_.info.subject},
        {"Title", &config_.info.title},
        {"Keywords", &config_.info.keywords},
    };
    for (const auto& [key, text] : entries) {
      if (!text->empty()) PDF_set_info(p_, key, text->c_str());
    }
    PDF_set_parameter(p_, "imagewarning", "false");
    PDF_set_parameter(p_, "fontwarning", "false");
    PDF_set_parameter(p_, "openaction", "type fitheight");
    return JobOpening::ready;
  } catch (const PdfError& error) {
    fail(error);
    return JobOpening::failed;
  }
}

SourceOutcome DocumentJob::add_source(const std::string& source_path) {
  if (p_ == nullptr) return SourceOutcome::failed;
  try {
    const bool added = image_pages_.add(p_, source_path, converted()) == SourcePages::added;
    if (added) ++sources_added_;
    reporter_.progress("Total File(s) Converted: " + std::to_string(converted()));
    reporter_.log("%s\t", source_path.c_str());
    reporter_.log("%s\t", dest_path_.c_str());
    reporter_.log("%s", added ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
    return added ? SourceOutcome::converted : SourceOutcome::not_converted;
  } catch (const PdfError& error) {
    fail(error);
    return SourceOutcome::failed;
  }
}

// Ends a document that received no page without leaving a file. The writer cannot finish a
// document of no page, so it gets a blank one, is finished, and the file removed. A file that
// was already there (overwrite mode "1") is never replaced by nothing: then the document is
// only abandoned, which leaves the destination as it was.
void DocumentJob::discard_empty_document() {
  if (dest_was_present_) return;
  PDF_begin_page(p_, kBlankWidth, kBlankHeight);
  PDF_end_page(p_);
  PDF_close(p_);
  os_.delete_file(dest_path_);
}

JobEnding DocumentJob::finish() {
  if (p_ == nullptr) return JobEnding::failed;
  try {
    JobEnding ending = JobEnding::finished;
    if (sources_added_ > 0) {
      PDF_close(p_);
    } else {
      discard_empty_document();
      ending = JobEnding::discarded;
    }
    abandon();  // the context is released; its document is finished or gone
    return ending;
  } catch (const PdfError& error) {
    fail(error);
    return JobEnding::failed;
  }
}

}  // namespace tessconv
