// libFuzzer entry for the save_play target (see targets.hpp).
#include "targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dh::fuzz::RunTarget("save_play", {data, size});
  return 0;
}
