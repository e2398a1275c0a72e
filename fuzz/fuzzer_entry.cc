// libFuzzer's entry points for one target, chosen when this file is compiled
// (-DTESSCONV_FUZZ_TARGET=<function of fuzz_targets.h>).
#include <cstdio>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The converter's console output would drown libFuzzer's own lines, which go to stderr.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  tessconv::fuzz::scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tessconv::fuzz::TESSCONV_FUZZ_TARGET(data, size);
}
