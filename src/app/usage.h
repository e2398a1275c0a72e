// The usage text, printed when the command line holds fewer than two arguments.
#pragma once

#include "convert/reporter.h"

namespace tessconv {

// Prints the usage text to the console, whatever -bs would say.
void print_usage(Reporter& reporter);

}  // namespace tessconv
