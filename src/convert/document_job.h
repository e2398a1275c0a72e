// One PDF document being built, in either build mode: one document per TIFF source, or one
// document for all of them. The job opens the document (or skips a destination that exists),
// takes the pages of one source after another, and finishes it; a library error in any step
// abandons the document, is reported, and leaves the destination as it was. Every outcome is
// reported on the console (while status is shown) and in the run log by the job itself; a
// document that ends unwritten (a failure, no page, an interruption) is told of on standard
// error, with the sources whose pages it held.
#pragma once

#include <memory>
#include <string>

#include "convert/config.h"
#include "convert/image_pages.h"
#include "convert/page_layout.h"
#include "convert/reporter.h"
#include "import/page_import.h"
#include "pdf/document.h"
#include "platform/platform.h"
#include "tiffcopy/page_copier.h"

namespace tessconv {

enum class JobOpening {
  ready,    // the file is open and takes pages
  skipped,  // the destination exists and -om keeps it
  failed,   // out of memory, a destination that cannot be opened, or a library error
};

enum class SourceOutcome {
  converted,      // at least one page went in ("Build_Ok")
  not_converted,  // no page went in ("Skipped (Unsurpported File Type)")
  failed,         // a library error abandoned the document
};

enum class JobEnding {
  finished,    // written with its pages
  discarded,   // no source had a page: no file is left (one already there stays as it was)
  name_taken,  // -om keeps existing files, and another process made one under the name while
               // the document was written: that file stays, the document is dropped
  failed,      // a library error abandoned the document
};

class DocumentJob {
 public:
  // A job for the document at `dest_path`. `converted_before` files were converted before this
  // document (the progress lines count on from there).
  DocumentJob(const Config& config, Reporter& reporter, platform::Platform& os,
              PageCopier& copier, std::string dest_path, int converted_before = 0);
  // Abandons a document that was not finished.
  ~DocumentJob();
  DocumentJob(const DocumentJob&) = delete;
  DocumentJob& operator=(const DocumentJob&) = delete;

  // Tests whether the destination exists and opens the document with its version, security,
  // information and opening view.
  JobOpening open();
  // Adds the pages of the TIFF at `source_path` (the document must be open), draws the progress
  // line and writes the source's log records.
  SourceOutcome add_source(const std::string& source_path);
  // Ends an open document: finished when a source went in, otherwise discarded. A destination
  // that another process has made meanwhile is reported as one found at open() would have
  // been, and what went into the document no longer counts.
  JobEnding finish();
  // finish() in two steps, for a document built ahead of its turn: complete() ends it, leaving a
  // finished document under its temporary name (or none, when it is discarded), and commit()
  // then moves a finished one onto its name. A failure in either is reported as in finish().
  JobEnding complete();
  JobEnding commit();

  // Files converted: those before this document and those that went into it.
  int converted() const { return converted_before_ + sources_added_; }

 private:
  // Releases the document without finishing it; the writer then removes its unfinished output.
  void abandon();
  // Reports a library error and abandons the document.
  void fail(const pdfw::PdfError& error);
  // "; it held in/a.tif", "; it held 3 sources, in/a.tif to in/c.tif": the sources whose pages
  // went in, which the run log names "Build_Ok"; "" before the first.
  std::string held_sources() const;
  // Has an interruption tell, on standard error, that the document is not written and which
  // sources it held.
  void tell_interruption();

  const Config& config_;
  Reporter& reporter_;
  platform::Platform& os_;
  const std::string dest_path_;
  const int converted_before_;
  const PageLayout layout_;
  ImagePages image_pages_;
  pdfw::PageLoader loader_;
  std::unique_ptr<pdfw::Document> document_;
  int sources_added_ = 0;
  int sources_tried_ = 0;
  std::string first_held_;
  std::string last_held_;
  bool interruption_told_ = false;
};

}  // namespace tessconv
