#include "program/gamesound.hpp"

#include <map>

#include "audio/soundbank.hpp"
#include "audio/soundoutput.hpp"
#include "base/log.hpp"
#include "game/player.hpp"

namespace dh::program {

void loadRoomSounds(MainGameSound& sound, const fileio::RDTOutput& rdt, const std::string& fileName) {
  sound.FloorAreas = rdt.FloorSoundData.FloorSounds;
  if (sound.Output == nullptr) return;
  // Every program of the bank, decoded once, the steps among them: the room's scripts may play
  // any of them.
  const std::map<int, audio::StepSound> sounds =
      audio::WithCharacterSounds(audio::ResolveBankSounds(rdt.SoundBank), rdt.EnemySoundBank);
  if (!rdt.EnemySoundBankProblem.empty()) base::Warnf(base::Channel::Sound, "{}: {}", fileName, rdt.EnemySoundBankProblem);
  // Once per room load: the footsteps of those areas stay silent.
  for (const std::string& problem : audio::StepSoundProblems(rdt.SoundBank, sound.FloorAreas, sounds)) {
    base::Warnf(base::Channel::Room, "{}: {}", fileName, problem);
  }
  // The room left behind fades out while the new one's scripts may start their own ambience.
  sound.Output->FadeOutAmbience();
  sound.Output->SetRoomSounds(sounds);
}

void updateListener(MainGameSound& sound, const game::GameDef& gameDef) {
  if (sound.Output == nullptr) return;
  const world::Room& room = *gameDef.GameWorld->GameRoom;
  const fileio::CameraInfo& camera = room.CameraPositionData[static_cast<size_t>(gameDef.CameraId)];
  sound.Output->SetListener({camera.CameraFrom[0], camera.CameraFrom[1], camera.CameraFrom[2]},
                            {camera.CameraTo[0], camera.CameraTo[1], camera.CameraTo[2]});
}

void handleFootsteps(MainGameSound& sound, const game::GameDef& gameDef, const client::InputSource& keys,
                     bool worldWaits) {
  if (sound.Output == nullptr) return;
  if (keys.WentDown(client::ActionToggleMute)) sound.Output->SetMuted(!sound.Output->Muted());
  sound.Output->Update(keys.GetTimeSinceLastFrame());
  if (worldWaits) return;

  const game::Player& player = *gameDef.Player;
  if (!sound.Steps.Advance(player.PoseNumber, keys.GetTimeSinceLastFrame())) return;
  if (const fileio::FLRSound* area = game::FindFloorSound(sound.FloorAreas, player.Position)) {
    sound.Output->PlayStep(area->SoundEffect, player.Position);
  }
}

}  // namespace dh::program
