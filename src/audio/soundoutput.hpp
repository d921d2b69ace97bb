#pragma once
// The program's sound output on OpenAL Soft: one listener (the current camera), a few 3D sources
// that play the room's footsteps and effects where they happen, and the room's ambience: one
// looping sound heard at the listener, which fades out when the room changes. Nothing here knows
// the game's rules; the game says what to play and where.
//
//   room entered:  out.FadeOutAmbience();  out.SetRoomSounds(ResolveBankSounds(bank));
//   SeOn:          out.PlayEffect(program, position, volume);
//   SceBgmControl: ApplyAmbience(out, ReadSceBgmControl(record))  (audio/soundcommands.hpp)
//   every frame:   out.Update(frameSeconds);
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "audio/soundbank.hpp"
#include "base/result.hpp"

namespace dh::audio {

// World units: the player is about 1700 tall and the cameras stand 5000 to 15000 from it. A sound
// this close to the listener plays at its full loudness; twice as far, at half.
inline constexpr float kReferenceDistance = 5000.0f;
// Beyond this (the renderer's far plane) a sound gets no quieter.
inline constexpr float kMaxDistance = 45000.0f;
// Steps may overlap: a new one takes the next of these in turn.
inline constexpr int kStepSources = 6;
// How long the ambience of the room being left takes to fade to silence.
inline constexpr double kAmbienceFadeSeconds = 0.5;

class SoundOutput {
 public:
  // Opens the system's default output. The error says why there is no sound: no device could be
  // opened, the only one is OpenAL's silent null device, or it refused a context.
  // volume is 0..1 (the listener's gain); muted starts silent.
  static base::Result<std::unique_ptr<SoundOutput>> Open(float volume, bool muted);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Replaces the room's sounds, by program number of its bank (stopping the steps and effects
  // that still play; the ambience is left alone, it owns its own copy).
  void SetRoomSounds(const std::map<int, StepSound>& sounds);
  // Plays the sound of that SoundEffect number once at a world position; nothing when the room
  // has no such sound.
  void PlayStep(int soundEffect, glm::vec3 position);
  // The same for any program of the room's sounds, at a volume of 0..1 on top of the program's own.
  void PlayEffect(int program, glm::vec3 position, float volume);

  // Starts the room's program looping as the ambience, heard at the listener wherever it stands,
  // at a volume of 0..1 on top of the program's own; replaces the ambience that played (the same
  // program already playing only changes its volume). Nothing when the room has no such program.
  // While muted it runs unheard, so unmuting brings the room's ambience back.
  void StartAmbience(int program, float volume);
  void StopAmbience();
  void SetAmbienceVolume(float volume);
  // The ambience fades to silence over kAmbienceFadeSeconds of Update and then stops; a new one
  // may start at once beside it. A fade still running is cut short.
  void FadeOutAmbience();
  // How loud ambiences play beside the steps and effects, 0..1 (1 at start): the player's own
  // setting, on top of what the scripts ask.
  void SetAmbienceLevel(float level);
  float AmbienceLevel() const { return ambienceLevel_; }
  // Advances the fade by the frame's time.
  void Update(double seconds);
  // The program looping as the ambience (not counting one fading out), or -1.
  int AmbienceProgram() const;
  bool AmbienceFading() const;
  // The ambience's and the fading sound's gain now, 0 when there is none.
  float AmbienceGain() const;
  float FadingGain() const;
  // The camera: where it stands and where it looks; the world's up is -Y.
  void SetListener(glm::vec3 from, glm::vec3 to);

  // Muting cuts the steps that still sound; while muted no step starts.
  void SetMuted(bool muted);
  // The loudness of everything, 0..1 (the player's volume setting).
  void SetVolume(float volume);
  // How many steps are sounding now.
  int Playing() const;
  bool Muted() const { return muted_; }
  float Volume() const { return volume_; }

 private:
  SoundOutput() = default;
  void applyGain();
  void releaseBuffers();

  // A looping sound with its own buffer, so that it outlives the room that started it.
  struct Voice {
    unsigned Source = 0;
    unsigned Buffer = 0;
    int Program = -1;
    float ProgramGain = 1.0f;
    float Volume = 1.0f;
    double FadeLeft = 0.0;  // seconds; only for the fading voice
  };
  void stopVoice(Voice& voice);
  void applyVoiceGain(const Voice& voice, float factor);

  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::vector<unsigned> sources_;
  size_t nextSource_ = 0;
  std::map<int, unsigned> buffers_;  // by SoundEffect number
  std::map<int, float> gains_;
  std::map<int, StepSound> roomSounds_;
  Voice ambience_;
  Voice fading_;
  float volume_ = 1.0f;
  float ambienceLevel_ = 1.0f;
  bool muted_ = false;
};

}  // namespace dh::audio
