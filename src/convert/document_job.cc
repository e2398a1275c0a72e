#include "convert/document_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <new>
#include <utility>

#include "convert/document_security.h"
#include "convert/source_files.h"

namespace tessconv {
namespace {

constexpr const char* kCreator = "Tessivor (Client) v1.5";
// A failure report is one text of at most this many bytes.
constexpr std::size_t kMessageMax = 511;

// The existence test: a destination that can be opened for reading exists. A FIFO, socket or
// device under the name is there without being opened: opening a FIFO for reading would wait
// for a writer, and the run with it.
bool destination_readable(const std::string& dest_path) {
  std::error_code ec;
  const auto type = std::filesystem::status(platform::file_system_path(dest_path), ec).type();
  if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
      type == std::filesystem::file_type::block || type == std::filesystem::file_type::character)
    return true;
  std::FILE* f = platform::open_file(dest_path, "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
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
  reporter.log("%sDestination PDF file name: %s\n\n", kFirst, dest_path.c_str());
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
      image_pages_(config.pages, layout_, reporter, os, copier),
      loader_(os) {}

DocumentJob::~DocumentJob() { abandon(); }

void DocumentJob::abandon() {
  loader_.release();
  if (document_) document_->abandon();
  document_.reset();
}

// The writer builds the document in a temporary file that only its finish moves onto the
// destination name, so an abandoned document never touched the destination: its temporary file
// goes, and a file the user had under that name stays as it was.
void DocumentJob::fail(const pdfw::PdfError& error) {
  std::string message;
  if (error.number() == pdfw::kPdfErrWrite) {
    message = "\nError:\nCouldn't write " + dest_path_ +
              ".\nEnsure your free disk space is enough!\n";
  } else {
    message = "\nError:\n" + std::string(error.what()) +
              "\nPlease contact support@tessconv.example with the error message above.\n";
  }
  if (message.size() > kMessageMax) message.resize(kMessageMax);
  reporter_.status("%s", message.c_str());
  reporter_.log("%s", message.c_str());
  // The console's words guess at the cause; the writer's message holds the system's reason.
  if (error.number() == pdfw::kPdfErrWrite) reporter_.warn("%s", error.what());
  abandon();
}

JobOpening DocumentJob::open() {
  // A library error raised in any step of the document, its security included, abandons it.
  try {
    // A path longer than a path may be is a destination that cannot be opened.
    const bool fits = path_fits(dest_path_);
    if (fits && destination_readable(dest_path_) && !config_.overwrite_existing) {
      report_skip_existing(reporter_);
      return JobOpening::skipped;
    }
    pdfw::DocumentSettings settings;
    apply_security(&settings, config_);
    settings.info.creator = kCreator;
    settings.info.author = config_.info.author;
    settings.info.subject = config_.info.subject;
    settings.info.title = config_.info.title;
    settings.info.keywords = config_.info.keywords;
    settings.open_fit_height = true;
    std::string problem = std::strerror(ENAMETOOLONG);
    if (fits) document_ = pdfw::Document::create(os_, dest_path_, settings, &problem);
    if (!document_) {
      report_open_failed(reporter_, dest_path_);
      // The console's words guess at the cause; the system's reason goes with the warnings.
      reporter_.warn("%s: cannot be created: %s", dest_path_.c_str(), problem.c_str());
      return JobOpening::failed;
    }
    return JobOpening::ready;
  } catch (const pdfw::PdfError& error) {
    fail(error);
    return JobOpening::failed;
  } catch (const std::bad_alloc&) {
    abandon();
    report_no_context(reporter_);
    return JobOpening::failed;
  }
}

SourceOutcome DocumentJob::add_source(const std::string& source_path) {
  if (!document_) return SourceOutcome::failed;
  try {
    const bool added =
        image_pages_.add(*document_, loader_, source_path, converted()) == SourcePages::added;
    if (added) ++sources_added_;
    reporter_.progress("Total File(s) Converted: " + std::to_string(converted()));
    reporter_.log("%s\t%s\t%s", source_path.c_str(), dest_path_.c_str(),
                  added ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
    return added ? SourceOutcome::converted : SourceOutcome::not_converted;
  } catch (const pdfw::PdfError& error) {
    fail(error);
    return SourceOutcome::failed;
  }
}

JobEnding DocumentJob::finish() {
  if (!document_) return JobEnding::failed;
  try {
    // A document that received no page leaves no file: the writer cannot finish one, and a file
    // that was already there (overwrite mode "1") is never replaced by nothing.
    JobEnding ending = JobEnding::discarded;
    if (sources_added_ > 0) {
      document_->finish();
      ending = JobEnding::finished;
    }
    abandon();  // the document is finished or gone
    return ending;
  } catch (const pdfw::PdfError& error) {
    fail(error);
    return JobEnding::failed;
  }
}

}  // namespace tessconv
