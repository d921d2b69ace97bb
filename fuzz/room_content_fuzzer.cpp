// libFuzzer entry for the room_content target (see targets.hpp).
#include "targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dh::fuzz::RunTarget("room_content", {data, size});
  return 0;
}
