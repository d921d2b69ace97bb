#pragma once
// The program's sound output on OpenAL Soft: one listener (the current camera) and a few 3D
// sources that play the room's footsteps where the player stands. Nothing here knows the game's
// rules; the game says what to play and where.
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

class SoundOutput {
 public:
  // Opens the system's default output. The error says why there is no sound: no device could be
  // opened, the only one is OpenAL's silent null device, or it refused a context.
  // volume is 0..1 (the listener's gain); muted starts silent.
  static base::Result<std::unique_ptr<SoundOutput>> Open(float volume, bool muted);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Replaces the room's sounds (stopping whatever still plays).
  void SetRoomSounds(const std::map<int, StepSound>& sounds);
  // Plays the sound of that SoundEffect number once at a world position; nothing when the room
  // has no such sound.
  void PlayStep(int soundEffect, glm::vec3 position);
  // The camera: where it stands and where it looks; the world's up is -Y.
  void SetListener(glm::vec3 from, glm::vec3 to);

  // Muting cuts the steps that still sound; while muted no step starts.
  void SetMuted(bool muted);
  // How many steps are sounding now.
  int Playing() const;
  bool Muted() const { return muted_; }
  float Volume() const { return volume_; }

 private:
  SoundOutput() = default;
  void applyGain();
  void releaseBuffers();

  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::vector<unsigned> sources_;
  size_t nextSource_ = 0;
  std::map<int, unsigned> buffers_;  // by SoundEffect number
  std::map<int, float> gains_;
  float volume_ = 1.0f;
  bool muted_ = false;
};

}  // namespace dh::audio
