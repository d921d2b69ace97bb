// libFuzzer entry for the msgtext target (see targets.hpp).
#include "targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dh::fuzz::RunTarget("msgtext", {data, size});
  return 0;
}
