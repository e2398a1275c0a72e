// The converter's entry point: banner, usage, options, the build and its summary.
#pragma once

namespace tessconv {

// Runs one conversion; the exit status, 0 on every path.
int run_converter(int argc, char** argv);

}  // namespace tessconv
