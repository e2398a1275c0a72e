#include "cli/run_driver.h"

#include "cli/console.h"
#include "cli/options.h"
#include "cli/usage.h"

namespace tessconv {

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

  // ---- The build (not yet written) -------------------------------------------------------
  // Here go: starting the PDF library's process-wide support; the "Building..." line and the
  // run log's start stamp; dispatch by build mode (each source to build_one_pdf, or one call
  // of build_combined_pdf); the console and run-log summary; the finish stamp; closing the run
  // log; stopping the PDF library. Until then a valid command line converts nothing.
  close_run_log();
  return 0;
}

}  // namespace tessconv
