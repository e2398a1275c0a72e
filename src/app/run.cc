#include "app/run.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "app/argument_warnings.h"
#include "app/options.h"
#include "app/usage.h"
#include "base/worker_pool.h"
#include "convert/config.h"
#include "convert/document_builder.h"
#include "convert/library_versions.h"
#include "convert/reporter.h"
#include "platform/platform.h"

namespace tessconv {
namespace {

const char* const kHyphenRow =
    "--------------------------------------------------------------------------";

// The start stamp and the row of hyphens under it, or the closing row (which has no line end
// of its own: the finish stamp's begins with one) and the finish stamp: one record each, so
// that no other run's record comes between a stamp and its row.
void log_start_stamp(Reporter& reporter, platform::Platform& os) {
  const platform::LocalTime t = os.local_time();
  reporter.log("\nBuilding Start: %04d/%02d/%02d %02d:%02d:%02d\n%s\n", t.year, t.month, t.day,
               t.hour, t.minute, t.second, kHyphenRow);
}

void log_finish_stamp(Reporter& reporter, platform::Platform& os) {
  const platform::LocalTime t = os.local_time();
  reporter.log("%s\nBuilding Finished: %04d/%02d/%02d %02d:%02d:%02d\n", kHyphenRow, t.year,
               t.month, t.day, t.hour, t.minute, t.second);
}

// The program, its version and the libraries it is built with, one to a line.
void print_version(Reporter& reporter) {
  reporter.print("tessconv 1.5 build 100305\n");
  for (const LibraryVersion& library : library_versions()) {
    reporter.print("%s %s\n", library.name.c_str(), library.version.c_str());
  }
}

}  // namespace

int run_converter(int argc, char** argv) {
  platform::Platform& os = platform::current();
  Reporter reporter(stdout, stderr);
  // Asked alone, --version is a question, not a run: its answer is all that is printed, so that
  // a script can read it.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    print_version(reporter);
    return 0;
  }
  reporter.print("\nTessivor (Client)\nVersion: v1.5 build 100305\n\n");

  // The program's path and at least two arguments: anything less gets the usage text. Without
  // any argument, or with --help, that is what was asked for; one argument else is a command
  // line that converts nothing, and the warning says so.
  if (argc < 3) {
    print_usage(reporter);
    if (argc == 2 && std::string_view(argv[1]) != "--help") {
      reporter.warn("%s alone is not a command line: the usage text is printed; nothing "
                    "converted", shown_argument(argv[1]).c_str());
    }
    return 0;
  }

  // A bad command line has printed its message; no source or destination has been touched.
  const std::optional<Config> config = parse_command_line(argc, argv, reporter, os, stdin);
  if (!config) {
    reporter.close_log();
    return 0;
  }
  reporter.set_status_shown(config->show_status);

  platform::reuse_page_buffers();
  // "auto": the processors the run may use, not all the machine has (a batch scheduler's or a
  // container's share of a large machine).
  pdfw::WorkerPool::set_size(config->workers != 0 ? config->workers
                                                  : platform::usable_processors());

  const bool combined = config->build_mode == BuildMode::one_combined_document;
  reporter.status(combined ? "Building...\n" : "\nBuilding...\n");
  log_start_stamp(reporter, os);

  build_documents(*config, reporter, os);

  log_finish_stamp(reporter, os);
  reporter.close_log();

  return 0;
}

}  // namespace tessconv
