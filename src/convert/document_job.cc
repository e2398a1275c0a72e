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
  // The document is written or gone: an interruption from here on costs it nothing.
  if (interruption_told_) reporter_.set_interruption_notice("");
  interruption_told_ = false;
}

std::string DocumentJob::held_sources() const {
  if (sources_added_ == 0) return "";
  if (sources_added_ == 1) return "; it held " + first_held_;
  return "; it held " + std::to_string(sources_added_) + " sources, " + first_held_ + " to " +
         last_held_;
}

// The notice speaks only while the document's temporary file exists (the platform's rule), so
// it can be set before the file is made and stays true until the file is moved onto its name.
void DocumentJob::tell_interruption() {
  reporter_.set_interruption_notice("tessconv: interrupted: " + dest_path_ + " not written" +
                                    held_sources() + "\n");
  interruption_told_ = true;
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
  // The console's words guess at the cause; the writer's message holds the system's reason and
  // names the destination. The sources named "Build_Ok" for it are in no file.
  if (error.number() == pdfw::kPdfErrWrite) {
    reporter_.warn("%s%s", error.what(), held_sources().c_str());
  } else {
    reporter_.warn("%s not written: %s%s", dest_path_.c_str(), error.what(),
                   held_sources().c_str());
  }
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
    settings.fixed_time = config_.fixed_time;
    settings.pdf_a = config_.pdf_a;
    // Kept also when it appears only while the document is written (another run over the same
    // folder).
    settings.keep_existing_file = !config_.overwrite_existing;
    std::string problem = std::strerror(ENAMETOOLONG);
    tell_interruption();
    if (fits) document_ = pdfw::Document::create(os_, dest_path_, settings, &problem);
    if (!document_) {
      abandon();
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
    reporter_.warn("%s not written: out of memory", dest_path_.c_str());
    return JobOpening::failed;
  }
}

SourceOutcome DocumentJob::add_source(const std::string& source_path) {
  if (!document_) return SourceOutcome::failed;
  try {
    ++sources_tried_;
    const int first_page = document_->page_count();
    const bool added =
        image_pages_.add(*document_, loader_, source_path, converted()) == SourcePages::added;
    if (added && config_.bookmarks) {
      std::string name;
      file_name_part(&name, source_path, os_);
      document_->add_outline_entry(name, first_page);
    }
    if (added) {
      ++sources_added_;
      if (sources_added_ == 1) first_held_ = source_path;
      last_held_ = source_path;
      // Told before the log names the source "Build_Ok", so that no record of it is left
      // unexplained.
      tell_interruption();
    }
    reporter_.files_progress(converted(), "");
    reporter_.log("%s\t%s\t%s", source_path.c_str(), dest_path_.c_str(),
                  added ? "Build_Ok\n" : "Skipped (Unsurpported File Type)\n");
    return added ? SourceOutcome::converted : SourceOutcome::not_converted;
  } catch (const pdfw::PdfError& error) {
    fail(error);
    return SourceOutcome::failed;
  }
}

JobEnding DocumentJob::finish() {
  const JobEnding ending = complete();
  return ending == JobEnding::finished ? commit() : ending;
}

JobEnding DocumentJob::complete() {
  if (!document_) return JobEnding::failed;
  try {
    // A document that received no page leaves no file: the writer cannot finish one, and a file
    // that was already there (overwrite mode "1") is never replaced by nothing.
    if (sources_added_ == 0) {
      if (config_.build_mode == BuildMode::one_combined_document) {
        // With one document per source, that source's own warning says it lost every page; the
        // one document of all sources is named by no source's warning, so it is named here.
        if (sources_tried_ == 0) {
          reporter_.warn("%s not written: no TIFF source to convert", dest_path_.c_str());
        } else if (sources_tried_ == 1) {
          reporter_.warn("%s not written: its TIFF source had no page converted",
                         dest_path_.c_str());
        } else {
          reporter_.warn("%s not written: none of its %d TIFF sources had a page converted",
                         dest_path_.c_str(), sources_tried_);
        }
      }
      abandon();
      return JobEnding::discarded;
    }
    document_->complete();
    loader_.release();
    return JobEnding::finished;
  } catch (const pdfw::PdfError& error) {
    fail(error);
    return JobEnding::failed;
  }
}

JobEnding DocumentJob::commit() {
  if (!document_) return JobEnding::failed;
  try {
    const JobEnding ending = document_->commit() ? JobEnding::finished : JobEnding::name_taken;
    abandon();  // the document is on its name or gone
    if (ending == JobEnding::name_taken) {
      // As the existence test would have found it, had the other file been there first; the
      // source's records already said it went in, so the warnings say what became of it.
      sources_added_ = 0;
      report_skip_existing(reporter_);
      reporter_.warn("%s: appeared while this run was writing it; that file is kept and this "
                     "run's PDF dropped",
                     dest_path_.c_str());
    }
    return ending;
  } catch (const pdfw::PdfError& error) {
    fail(error);
    return JobEnding::failed;
  }
}

}  // namespace tessconv
