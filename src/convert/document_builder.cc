#include "convert/document_builder.h"

#include "convert/document_job.h"
#include "convert/source_files.h"
#include "tiffcopy/page_copier.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

const char* const kNothingConverted = "\nNo file has been converted to PDF document!\n";
const char* const kComplete = "\nBuilding complete successful!\n";

void report_nothing_converted(Reporter& reporter) {
  reporter.status("%s", kNothingConverted);
  reporter.log("%s", kNothingConverted);
}

// Build mode "0": one document per TIFF source.
void build_one_per_source(const Config& config, Reporter& reporter, platform::Platform& os,
                          PageCopier& copier) {
  int converted = 0;
  SourceWalk sources(config, os, reporter);
  while (sources.next()) {
    const std::string& source = sources.current_path();
    if (!sources.current_is_tiff()) continue;
    DocumentJob job(config, reporter, os, copier,
                    dest_path_for_source(config.dest_folder, source, os), converted);
    if (job.open() != JobOpening::ready) continue;
    job.add_source(source);
    // A source counts once its pages are in, even should the document then fail to be written;
    // not when another process took the name first.
    job.finish();
    converted = job.converted();
  }
  if (converted == 0) {
    report_nothing_converted(reporter);
    return;
  }
  reporter.status("%s", kComplete);
  reporter.log("\nTotal File(s) Converted: %d\n", converted);
}

// Build mode "1": every TIFF source into one document. The sources are walked only once the
// document is open: a destination that is skipped or cannot be opened ends the build before
// any source is looked at.
void build_combined(const Config& config, Reporter& reporter, platform::Platform& os,
                    PageCopier& copier) {
  DocumentJob job(config, reporter, os, copier, combined_dest_path(config));
  bool finished = false;
  if (job.open() == JobOpening::ready) {
    bool failed = false;
    SourceWalk sources(config, os, reporter);
    while (!failed && sources.next()) {
      if (!sources.current_is_tiff()) continue;
      failed = job.add_source(sources.current_path()) == SourceOutcome::failed;
    }
    const JobEnding ending = failed ? JobEnding::failed : job.finish();
    if (ending == JobEnding::finished || ending == JobEnding::discarded) {
      reporter.log("\nTotal File(s) Converted: %d\n", job.converted());
    }
    finished = ending == JobEnding::finished;
  }
  if (finished) {
    reporter.status("%s", kComplete);
  } else {
    report_nothing_converted(reporter);
  }
}

}  // namespace

void build_documents(const Config& config, Reporter& reporter, platform::Platform& os) {
  // libtiff reports nothing of its own, from the first TIFF opened on.
  silence_libtiff();
  // One copier for the run: it numbers the pages of every old-style JPEG copy in turn.
  PageCopier copier;
  if (config.build_mode == BuildMode::one_combined_document) {
    build_combined(config, reporter, os, copier);
  } else {
    build_one_per_source(config, reporter, os, copier);
  }
}

}  // namespace tessconv
