#include "cli/run_driver.h"

#include "cli/console.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "pdfbuild/document_builder.h"
#include "pdfwriter/pdflib.h"
#include "platform/platform.h"
#include "sources/source_files.h"
#include "tiffpages/tiff_analysis.h"

namespace tessconv {
namespace {

const char* const kHyphenRow =
    "--------------------------------------------------------------------------";
const char* const kNothingConverted = "\nNo file has been converted to PDF document!\n";
const char* const kComplete = "\nBuilding complete successful!\n";

// "\nBuilding Start: " or "\nBuilding Finished: " and the local time.
void log_stamp(const char* event) {
  const platform::LocalTime t = platform::current().local_time();
  log_write("\nBuilding %s: %04d/%02d/%02d %02d:%02d:%02d\n", event, t.year, t.month, t.day,
            t.hour, t.minute, t.second);
}

// Build mode "1": every source into one document.
void build_combined(PageCopier& copier) {
  const int result = build_combined_pdf(combined_dest_path(), copier);
  if (result != 0) {
    if (status_shown()) console_print("%s", kComplete);
    return;  // the builder has logged its own total
  }
  if (status_shown()) console_print("%s", kNothingConverted);
  log_write("%s", kNothingConverted);
}

// Build mode "0": one document per TIFF source; other names are passed over without a word.
void build_one_per_source(PageCopier& copier) {
  converted_count = 0;
  source_list.next_index = 0;
  while (next_source_file(conv_settings.source_mode) == 1) {
    build_source_path = current_source_path;
    if (!has_tiff_extension(build_source_path)) continue;
    build_one_pdf(dest_path_for_source(current_source_path), copier);
  }
  if (status_shown()) console_print("%s", converted_count == 0 ? kNothingConverted : kComplete);
  if (converted_count == 0) {
    log_write("%s", kNothingConverted);
  } else {
    log_write("\nTotal File(s) Converted: %d\n", converted_count);
  }
}

}  // namespace

int run_converter(int argc, char** argv) {
  console_print("\nTessivor (Client)\nVersion: v1.5 build 100305\n\n");

  // The program's path and at least two arguments: anything less gets the usage text.
  if (argc < 3) {
    print_usage();
    return 0;
  }

  // A bad command line has printed its message; no source or destination has been touched.
  if (!parse_command_line(argc, argv)) {
    close_run_log();
    return 0;
  }

  platform::reuse_page_buffers();
  // libtiff reports nothing of its own, from the first TIFF opened on.
  silence_libtiff();
  PDF_boot();

  const bool combined = conv_settings.build_mode == "1";
  if (status_shown()) console_print(combined ? "Building...\n" : "\nBuilding...\n");
  log_stamp("Start");
  log_write("%s\n", kHyphenRow);

  // One copier for the run: it numbers the pages of every old-style JPEG copy in turn.
  PageCopier copier;
  if (combined) {
    build_combined(copier);
  } else {
    build_one_per_source(copier);
  }

  // The closing row has no line end of its own: the finish stamp's begins with one.
  log_write("%s", kHyphenRow);
  log_stamp("Finished");
  close_run_log();

  PDF_shutdown();
  return 0;
}

}  // namespace tessconv
