/*
 * Decodes a script's two sound instructions into plain request structs and passes the ambience
 * request on to a SoundOutput. The readers touch no audio state.
 */
#include "audio/soundcommands.hpp"

#include <algorithm>

#include "audio/soundoutput.hpp"

namespace dh::audio {

namespace {

constexpr float kFullVolume = 127.0f;

// Low byte first, then the sign: bytes 0x18 0xFC make 0xFC18, which is -1000. Nothing checks the
// length here, so the caller must have done so.
int16_t i16At(std::span<const uint8_t> b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

std::optional<EffectRequest> ReadSeOn(std::span<const uint8_t> instruction) {
  if (instruction.size() < static_cast<size_t>(kSeOnLength)) return std::nullopt;
  EffectRequest r;
  r.Program = instruction[1];
  const uint8_t volume = instruction[2];
  // The cap holds bytes above 127 at full; 64 gives about 0.5.
  r.Volume = volume == 0 ? 1.0f : std::min(1.0f, volume / kFullVolume);
  r.Position = glm::vec3(i16At(instruction, 4), i16At(instruction, 6), i16At(instruction, 8));
  return r;
}

AmbienceRequest ReadSceBgmControl(const fileio::ScriptInstrSceBgmControl& instruction) {
  AmbienceRequest r;
  r.Program = instruction.Id;
  const uint8_t loudest = std::max(instruction.LeftVolume, instruction.RightVolume);
  r.Volume = std::min(1.0f, loudest / kFullVolume);
  switch (instruction.Operation) {
    case 0:
      r.Operation = AmbienceOperation::Stop;
      break;
    case 1:
      r.Operation = AmbienceOperation::Start;
      // Only a start reads 0 as full; for operation 2 a 0 stays silence.
      if (loudest == 0) r.Volume = 1.0f;
      break;
    case 2:
      r.Operation = AmbienceOperation::SetVolume;
      break;
    default:
      r.Operation = AmbienceOperation::None;
  }
  return r;
}

void ApplyAmbience(SoundOutput& output, const AmbienceRequest& request) {
  switch (request.Operation) {
    case AmbienceOperation::Stop:
      output.StopAmbience();
      break;
    case AmbienceOperation::Start:
      output.StartAmbience(request.Program, request.Volume);
      break;
    case AmbienceOperation::SetVolume:
      output.SetAmbienceVolume(request.Volume);
      break;
    case AmbienceOperation::None:
      break;
  }
}

}  // namespace dh::audio
