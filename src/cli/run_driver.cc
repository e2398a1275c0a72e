#include "cli/run_driver.h"

#include "cli/console.h"

namespace tessconv {

int run_converter(int /*argc*/, char** /*argv*/) {
  console_print("\nTessivor (Client)\nVersion: v1.5 build 100305\n\n");
  return 0;
}

}  // namespace tessconv
