// libFuzzer entry for the scd_asm target (see targets.hpp).
#include "targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dh::fuzz::RunTarget("scd_asm", {data, size});
  return 0;
}
