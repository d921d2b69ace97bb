/*
 * Turns program numbers of a sound bank into decoded samples with a loudness. ResolveSoundEffect
 * does the whole lookup for one number, from program to first tone to sample body, and the other
 * functions call it in loops, either dropping its errors or turning them into report lines.
 * Nothing is cached between calls, so resolving a number again decodes its sample again;
 * StepSoundProblems takes the earlier results to avoid that.
 */
#include "audio/soundbank.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fileio/adpcm.hpp"

namespace dh::audio {

base::Result<StepSound> ResolveSoundEffect(const fileio::VABOutput& bank, int soundEffect) {
  const fileio::VABHeaderOutput& header = bank.Header;
  const int programs = header.Header.ProgramCount;
  // Only the first ProgramCount programs have tones in the file.
  if (soundEffect < 0 || soundEffect >= programs || static_cast<size_t>(soundEffect) >= header.Programs.size()) {
    return base::Error(fmt::format("the bank has no program {} (it has {})", soundEffect, programs));
  }
  const fileio::VABProgram& program = header.Programs[static_cast<size_t>(soundEffect)];
  // Tones lie in fixed blocks of kVABTonesPerProgram, so program 3 starts at 3 *
  // kVABTonesPerProgram however few tones the programs before it use.
  const size_t toneAt = static_cast<size_t>(soundEffect) * fileio::kVABTonesPerProgram;
  if (program.Tones == 0 || toneAt >= header.Tones.size()) {
    return base::Error(fmt::format("program {} has no tones", soundEffect));
  }
  const fileio::VABTone& tone = header.Tones[toneAt];
  const std::vector<uint8_t>* body = fileio::FindVABSampleBody(bank, tone.Vag);
  if (body == nullptr) {
    return base::Error(fmt::format("the first tone of program {} names sample {}, which the bank does not hold",
                                   soundEffect, tone.Vag));
  }
  StepSound sound;
  sound.Samples = fileio::DecodeSPUADPCM(*body).Samples;
  if (sound.Samples.empty()) return base::Error(fmt::format("sample {} of program {} is empty", tone.Vag, soundEffect));
  // The float divisor keeps the division from truncating to 0. Volumes 127, 64 and 127 give about
  // 0.504; a volume byte above 127 could pass 1, hence the clamp.
  const float gain = header.Header.MasterVolume / 127.0f * program.Volume / 127.0f * tone.Volume / 127.0f;
  sound.Gain = std::clamp(gain, 0.0f, 1.0f);
  return sound;
}

std::map<int, StepSound> ResolveBankSounds(const fileio::VABOutput& bank) {
  std::map<int, StepSound> out;
  for (int program = 0; program < bank.Header.Header.ProgramCount; ++program) {
    auto sound = ResolveSoundEffect(bank, program);
    if (sound.ok()) out.emplace(program, std::move(*sound));
  }
  return out;
}

std::map<int, StepSound> WithCharacterSounds(std::map<int, StepSound> roomSounds, const fileio::VABOutput& characterBank) {
  // Program 3 lands at 1003. Assignment replaces a room sound already at that number, where
  // emplace would keep it.
  for (auto& [program, sound] : ResolveBankSounds(characterBank)) roomSounds[kCharacterSoundBase + program] = std::move(sound);
  return roomSounds;
}

std::vector<std::string> StepSoundProblems(const fileio::VABOutput& bank, const std::vector<fileio::FLRSound>& areas,
                                           const std::map<int, StepSound>& resolved) {
  std::vector<std::string> problems;
  std::vector<int> seen;
  for (const fileio::FLRSound& area : areas) {
    const int effect = area.SoundEffect;
    // Remembering failed numbers gives one line per number, however many areas share it.
    if (resolved.count(effect) != 0 || std::find(seen.begin(), seen.end(), effect) != seen.end()) continue;
    seen.push_back(effect);
    auto sound = ResolveSoundEffect(bank, effect);
    if (!sound.ok()) {
      problems.push_back(fmt::format("floor sound {} plays nothing: {}", effect, sound.error().message));
    }
  }
  return problems;
}

RoomStepSounds ResolveRoomStepSounds(const fileio::VABOutput& bank, const std::vector<fileio::FLRSound>& areas) {
  RoomStepSounds out;
  std::vector<int> seen;
  for (const fileio::FLRSound& area : areas) {
    const int effect = area.SoundEffect;
    // Skipping repeats before resolving avoids decoding a shared sample once per area.
    if (std::find(seen.begin(), seen.end(), effect) != seen.end()) continue;
    seen.push_back(effect);
    auto sound = ResolveSoundEffect(bank, effect);
    if (sound.ok()) {
      out.Sounds.emplace(effect, std::move(*sound));
    } else {
      out.Problems.push_back(fmt::format("floor sound {} plays nothing: {}", effect, sound.error().message));
    }
  }
  return out;
}

}  // namespace dh::audio
