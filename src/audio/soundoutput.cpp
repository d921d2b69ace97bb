#include "audio/soundoutput.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>

#include <glm/geometric.hpp>

namespace dh::audio {
namespace {

// The device OpenAL Soft opens when it is told to use its null backend: it accepts sounds and
// plays none.
constexpr const char* kNullDeviceName = "No Output";

// Swallows ALSA's messages while the output is being opened.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

ALCdevice* asDevice(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* asContext(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

base::Result<std::unique_ptr<SoundOutput>> SoundOutput::Open(float volume, bool muted) {
  // The program reports a missing device in its own one line; the library's log would repeat it
  // on standard error, and again at exit. A log level the user set is kept.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // Probing a machine without a sound card makes ALSA (which OpenAL Soft tries among its
  // backends) print its own lines about every card it cannot find; the outcome is the one line
  // the program prints. ALSA's own reporting is back once the device is open.
  snd_lib_error_set_handler(quietAlsa);
  ALCdevice* device = alcOpenDevice(nullptr);
  snd_lib_error_set_handler(nullptr);
  if (device == nullptr) return base::Error("no audio output device could be opened");
  const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (name != nullptr && std::strcmp(name, kNullDeviceName) == 0) {
    alcCloseDevice(device);
    return base::Error("the only audio output is the null device, which plays nothing");
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context != nullptr) alcDestroyContext(context);
    alcCloseDevice(device);
    return base::Error("the audio output device refused a context");
  }
  std::unique_ptr<SoundOutput> out(new SoundOutput());
  out->device_ = device;
  out->context_ = context;
  out->volume_ = volume;
  out->muted_ = muted;

  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  out->sources_.resize(kStepSources);
  alGenSources(kStepSources, out->sources_.data());
  if (alGetError() != AL_NO_ERROR) {
    out->sources_.clear();
    return base::Error("the audio output device has no sources to play on");
  }
  for (ALuint s : out->sources_) {
    alSourcef(s, AL_REFERENCE_DISTANCE, kReferenceDistance);
    alSourcef(s, AL_MAX_DISTANCE, kMaxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
  }
  out->applyGain();
  return out;
}

SoundOutput::~SoundOutput() {
  releaseBuffers();
  if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
  alcMakeContextCurrent(nullptr);
  if (context_ != nullptr) alcDestroyContext(asContext(context_));
  if (device_ != nullptr) alcCloseDevice(asDevice(device_));
}

void SoundOutput::releaseBuffers() {
  // A buffer still attached to a source cannot be deleted.
  for (ALuint s : sources_) {
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
  }
  for (auto& [effect, buffer] : buffers_) alDeleteBuffers(1, &buffer);
  buffers_.clear();
  gains_.clear();
}

void SoundOutput::SetRoomSounds(const std::map<int, StepSound>& sounds) {
  releaseBuffers();
  for (const auto& [effect, sound] : sounds) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, sound.Samples.data(),
                 static_cast<ALsizei>(sound.Samples.size() * sizeof(int16_t)), sound.SampleRate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      continue;
    }
    buffers_[effect] = buffer;
    gains_[effect] = sound.Gain;
  }
}

void SoundOutput::PlayStep(int soundEffect, glm::vec3 position) {
  const auto buffer = buffers_.find(soundEffect);
  // Muted is silence: nothing starts that unmuting could let be heard.
  if (muted_ || buffer == buffers_.end() || sources_.empty()) return;
  const ALuint source = sources_[nextSource_];
  nextSource_ = (nextSource_ + 1) % sources_.size();
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->second));
  alSourcef(source, AL_GAIN, gains_[soundEffect]);
  alSource3f(source, AL_POSITION, position.x, position.y, position.z);
  alSourcePlay(source);
}

void SoundOutput::SetListener(glm::vec3 from, glm::vec3 to) {
  glm::vec3 at = to - from;
  if (glm::length(at) <= 0.0f) at = glm::vec3(0.0f, 0.0f, -1.0f);
  at = glm::normalize(at);
  const ALfloat orientation[6] = {at.x, at.y, at.z, 0.0f, -1.0f, 0.0f};
  alListener3f(AL_POSITION, from.x, from.y, from.z);
  alListenerfv(AL_ORIENTATION, orientation);
}

void SoundOutput::SetMuted(bool muted) {
  muted_ = muted;
  // A step still sounding is cut, not merely turned down: its tail would come back on unmuting.
  if (muted_) {
    for (ALuint s : sources_) alSourceStop(s);
  }
  applyGain();
}

int SoundOutput::Playing() const {
  int playing = 0;
  for (ALuint s : sources_) {
    ALint state = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    playing += state == AL_PLAYING;
  }
  return playing;
}

void SoundOutput::applyGain() { alListenerf(AL_GAIN, muted_ ? 0.0f : volume_); }

}  // namespace dh::audio
