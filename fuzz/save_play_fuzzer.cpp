// libFuzzer entry for the save_play target (see targets.hpp and saveplay.hpp).
#include "saveplay.hpp"
#include "targets.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dh::fuzz::PrepareSavePlay();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dh::fuzz::RunTarget("save_play", {data, size});
  return 0;
}
