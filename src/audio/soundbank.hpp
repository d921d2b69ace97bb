#pragma once
// From a floor area's SoundEffect number to the sound it plays, through the room's bank:
//   SoundEffect = a program number of the bank; the program's first tone (tone 0) names the
//   sample (its Vag, an entry of the bank's size table); the sample plays once, at the tone's
//   centre note, that is at the rate it was recorded at, with the loudness of the bank's master
//   volume times the program's volume times the tone's (each out of 127). The tone's pan is
//   left to the sound's position in the room, which already places it left or right.
// The bank does not say at which rate its samples were recorded: every sample is taken as
// recorded at kBankSampleRate, the rate the demo's banks are made at.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/rdt_flr.hpp"
#include "fileio/vab.hpp"

namespace dh::audio {

inline constexpr int kBankSampleRate = 22050;

struct StepSound {
  std::vector<int16_t> Samples;  // mono, decoded
  int SampleRate = kBankSampleRate;
  float Gain = 1.0f;  // 0..1
};

// The sound of one SoundEffect number, or an error saying why the bank cannot give one (no such
// program, a program without tones, a tone naming a sample the bank does not hold, an empty
// sample).
base::Result<StepSound> ResolveSoundEffect(const fileio::VABOutput& bank, int soundEffect);

struct RoomStepSounds {
  std::map<int, StepSound> Sounds;   // by SoundEffect number, only the ones that resolved
  std::vector<std::string> Problems;  // one line per SoundEffect number that did not
};

// Every program of the bank that resolves, by program number: what SeOn and the ambience may play
// besides the steps (which are among them). The ones that do not resolve are left out silently;
// ResolveRoomStepSounds reports those the floor uses.
std::map<int, StepSound> ResolveBankSounds(const fileio::VABOutput& bank);

// The room's second bank holds the sounds of its characters. They play through the same output as
// the room's own, numbered from here on so that both banks fit one set of sounds:
//   out.SetRoomSounds(WithCharacterSounds(ResolveBankSounds(rdt.SoundBank), rdt.EnemySoundBank));
//   out.PlayEffect(kCharacterSoundBase + program, characterPosition, 1.0f);
inline constexpr int kCharacterSoundBase = 1000;
// The room's sounds with every program of the character bank that resolves added at
// kCharacterSoundBase + its program number. An empty bank adds nothing.
std::map<int, StepSound> WithCharacterSounds(std::map<int, StepSound> roomSounds, const fileio::VABOutput& characterBank);

// The lines RoomStepSounds::Problems holds, for a bank already resolved by ResolveBankSounds:
// only the numbers the floor uses that it could not resolve are looked at again, for the reason.
std::vector<std::string> StepSoundProblems(const fileio::VABOutput& bank, const std::vector<fileio::FLRSound>& areas,
                                           const std::map<int, StepSound>& resolved);

// Resolves every SoundEffect number the room's floor areas use, each once.
RoomStepSounds ResolveRoomStepSounds(const fileio::VABOutput& bank, const std::vector<fileio::FLRSound>& areas);

}  // namespace dh::audio
