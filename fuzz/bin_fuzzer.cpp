// libFuzzer entry for the bin target (see targets.hpp).
#include "targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dh::fuzz::RunTarget("bin", {data, size});
  return 0;
}
