#include "program/screens.hpp"

#include "base/log.hpp"

namespace dh::program {

void ScreenHandlers::Register(Screen screen, Handler handler) {
  handlers_.at(static_cast<size_t>(screen)) = std::move(handler);
}

void ScreenHandlers::RunFrame(GameStateManager& manager) const {
  const auto screen = static_cast<int64_t>(manager.CurrentState);
  if (screen < 0 || screen >= static_cast<int64_t>(kScreenCount) || !handlers_[static_cast<size_t>(screen)]) {
    base::Fatalf("Invalid game state: {}", screen);
  }
  handlers_[static_cast<size_t>(screen)](manager);
}

}  // namespace dh::program
