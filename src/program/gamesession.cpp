#include "program/gamesession.hpp"

#include <memory>

#include "game/player.hpp"

namespace dh::program {

GameSession NewGameSession() {
  GameSession session;
  session.Game = game::NewGame();
  session.Game.Player =
      std::make_shared<game::Player>(game::NewPlayer(game::GetStartPosition({session.Game.StageId, session.Game.RoomId})));
  session.Inventory = game::NewInventory();
  return session;
}

}  // namespace dh::program
