// libFuzzer's entry for one target; FUZZ_TARGET names it (fuzz::Package, fuzz::Profile, ...).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_TARGET(data, size); }
