#include <emscripten.h>

#include "base/persist.hpp"

namespace dh::base {

// The copy goes on in the background: the write is in memory already and the game goes on.
void PersistFolder(const std::filesystem::path&) {
  EM_ASM({
    if (Module.dhPersist) Module.dhPersist();
  });
}

}  // namespace dh::base
