/*
 * Plays a room's sounds through OpenAL on two kinds of source: a ring of positioned ones shared by
 * steps and effects, and two looping voices fixed to the listener, one for the current ambience
 * and one for the ambience fading out. SetRoomSounds loads a buffer per program and also keeps the
 * samples, from which StartAmbience builds a buffer of its own, so an ambience survives the next
 * room change. A fade moves on only when Update is called. Master volume and muting act on the
 * listener's gain, which scales every source at once.
 */
#include "audio/soundoutput.hpp"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <glm/geometric.hpp>

#include "audio/quietbackend.hpp"

namespace dh::audio {
namespace {

// The device OpenAL Soft opens when it is told to use its null backend: it accepts sounds and
// plays none.
constexpr const char* kNullDeviceName = "No Output";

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
  ALCdevice* device = nullptr;
  {
    QuietBackendMessages quiet;
    device = alcOpenDevice(nullptr);
  }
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
  // From here the object owns the device and the context, so a later error return releases them
  // through the destructor. The failures above had to close them by hand.
  std::unique_ptr<SoundOutput> out(new SoundOutput());
  out->device_ = device;
  out->context_ = context;
  out->volume_ = volume;
  out->muted_ = muted;

  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  out->sources_.resize(kStepSources);
  alGenSources(kStepSources, out->sources_.data());
  if (alGetError() != AL_NO_ERROR) {
    // No sources were made, so the list is emptied before the destructor can try to delete its
    // entries.
    out->sources_.clear();
    return base::Error("the audio output device has no sources to play on");
  }
  // With a rolloff of 1 the gain is 5000 / distance between the two limits: 1 at 5000, 0.5 at
  // 10000, and about 0.11 from 45000 on.
  for (ALuint s : out->sources_) {
    alSourcef(s, AL_REFERENCE_DISTANCE, kReferenceDistance);
    alSourcef(s, AL_MAX_DISTANCE, kMaxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
  }
  // Without these two the game still has its steps; only the ambience stays silent.
  ALuint voices[2] = {0, 0};
  alGenSources(2, voices);
  // On failure both voices keep Source 0, which the voice methods check before they touch OpenAL.
  if (alGetError() == AL_NO_ERROR) {
    for (Voice* v : {&out->ambience_, &out->fading_}) {
      v->Source = voices[v == &out->ambience_ ? 0 : 1];
      alSourcei(v->Source, AL_LOOPING, AL_TRUE);
      // A relative source at the origin sits on the listener, so camera moves and distance never
      // change the ambience's loudness.
      alSourcei(v->Source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(v->Source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
  }
  out->applyGain();
  return out;
}

// The order matters: buffers come off their sources before they are deleted, the sources go while
// the context is still current, and the context is released and destroyed before its device is
// closed.
SoundOutput::~SoundOutput() {
  releaseBuffers();
  for (Voice* v : {&ambience_, &fading_}) {
    stopVoice(*v);
    if (v->Source != 0) alDeleteSources(1, &v->Source);
  }
  if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
  alcMakeContextCurrent(nullptr);
  if (context_ != nullptr) alcDestroyContext(asContext(context_));
  if (device_ != nullptr) alcCloseDevice(asDevice(device_));
}

// Covers the step and effect sources only. The voices' buffers are not in buffers_, so a playing
// or fading ambience goes on.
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
  // StartAmbience reads its samples from here later, long after the loop below has filled the
  // shared buffers.
  roomSounds_ = sounds;
  for (const auto& [effect, sound] : sounds) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, sound.Samples.data(),
                 static_cast<ALsizei>(sound.Samples.size() * sizeof(int16_t)), sound.SampleRate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      // A sound OpenAL refuses is left out and the rest still load; PlayEffect then treats its
      // program as missing.
      continue;
    }
    buffers_[effect] = buffer;
    gains_[effect] = sound.Gain;
  }
}

void SoundOutput::PlayStep(int soundEffect, glm::vec3 position) { PlayEffect(soundEffect, position, 1.0f); }

void SoundOutput::PlayEffect(int program, glm::vec3 position, float volume) {
  const auto buffer = buffers_.find(program);
  // Muted is silence: nothing starts that unmuting could let be heard.
  if (muted_ || buffer == buffers_.end() || sources_.empty()) return;
  // Sources are taken strictly in turn, without looking for an idle one: six calls use 0 to 5, and
  // the seventh cuts off whatever source 0 still plays.
  const ALuint source = sources_[nextSource_];
  nextSource_ = (nextSource_ + 1) % sources_.size();
  // OpenAL refuses a new buffer on a source that is playing, so the stop has to come first.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->second));
  // gains_ is filled together with buffers_, so the program found above has its entry here. A
  // program gain of 0.8 at volume 0.5 plays at 0.4.
  alSourcef(source, AL_GAIN, gains_[program] * std::clamp(volume, 0.0f, 1.0f));
  alSource3f(source, AL_POSITION, position.x, position.y, position.z);
  alSourcePlay(source);
}

void SoundOutput::SetListener(glm::vec3 from, glm::vec3 to) {
  glm::vec3 at = to - from;
  // Equal points give no direction, and normalizing a zero vector would divide by zero.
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
  // The voices were not stopped above: they run on under a listener gain of 0 and are heard again
  // on unmuting.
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

// Empties a voice but keeps its source for the next sound. The buffer is detached before it is
// deleted, and Program -1 marks the voice as free. Calling it on an empty voice does no harm.
void SoundOutput::stopVoice(Voice& voice) {
  if (voice.Source != 0) {
    alSourceStop(voice.Source);
    alSourcei(voice.Source, AL_BUFFER, 0);
  }
  if (voice.Buffer != 0) alDeleteBuffers(1, &voice.Buffer);
  voice.Buffer = 0;
  voice.Program = -1;
  voice.FadeLeft = 0.0;
}

// factor is the share of the fade still left, 1 for a voice that is not fading. Gain 0.8, volume
// 0.5, level 0.5 and factor 0.5 give 0.1.
void SoundOutput::applyVoiceGain(const Voice& voice, float factor) {
  if (voice.Source != 0) {
    alSourcef(voice.Source, AL_GAIN, voice.ProgramGain * voice.Volume * ambienceLevel_ * factor);
  }
}

void SoundOutput::StartAmbience(int program, float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // Compares the number alone, so FadeOutAmbience must come before a room change; otherwise the
  // same number in the new room would keep the old room's sound looping.
  if (ambience_.Program == program) {
    SetAmbienceVolume(volume);
    return;
  }
  // The old ambience ends even when the new program turns out to be missing below.
  stopVoice(ambience_);
  const auto sound = roomSounds_.find(program);
  if (ambience_.Source == 0 || sound == roomSounds_.end()) return;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, sound->second.Samples.data(),
               static_cast<ALsizei>(sound->second.Samples.size() * sizeof(int16_t)), sound->second.SampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return;
  }
  // The voice is marked as taken only once its buffer has loaded, so a failure above leaves it
  // empty.
  ambience_.Buffer = buffer;
  ambience_.Program = program;
  ambience_.ProgramGain = sound->second.Gain;
  ambience_.Volume = volume;
  alSourcei(ambience_.Source, AL_BUFFER, static_cast<ALint>(buffer));
  applyVoiceGain(ambience_, 1.0f);
  alSourcePlay(ambience_.Source);
}

void SoundOutput::StopAmbience() { stopVoice(ambience_); }

void SoundOutput::SetAmbienceVolume(float volume) {
  ambience_.Volume = std::clamp(volume, 0.0f, 1.0f);
  applyVoiceGain(ambience_, 1.0f);
}

void SoundOutput::SetAmbienceLevel(float level) {
  ambienceLevel_ = std::clamp(level, 0.0f, 1.0f);
  applyVoiceGain(ambience_, 1.0f);
  // An empty voice has no fade to measure, so it takes factor 1. A running fade keeps its place:
  // 0.25 s left of 0.5 stays at half of the new level.
  applyVoiceGain(fading_, fading_.Program < 0 ? 1.0f : static_cast<float>(fading_.FadeLeft / kAmbienceFadeSeconds));
}

void SoundOutput::FadeOutAmbience() {
  stopVoice(fading_);
  if (ambience_.Program < 0) return;
  // The swap carries source, buffer and settings together, so the sound plays on without a break
  // while ambience_ receives the emptied voice, ready for a new start.
  std::swap(ambience_, fading_);
  fading_.FadeLeft = kAmbienceFadeSeconds;
}

void SoundOutput::Update(double seconds) {
  if (fading_.Program < 0 || seconds <= 0.0) return;
  // The fade is linear in time: after a 0.1 s frame 0.4 s of 0.5 are left, a factor of 0.8. At
  // zero or below the voice is stopped and its buffer freed.
  fading_.FadeLeft -= seconds;
  if (fading_.FadeLeft <= 0.0) {
    stopVoice(fading_);
    return;
  }
  applyVoiceGain(fading_, static_cast<float>(fading_.FadeLeft / kAmbienceFadeSeconds));
}

int SoundOutput::AmbienceProgram() const { return ambience_.Program; }

bool SoundOutput::AmbienceFading() const { return fading_.Program >= 0; }

// Leaves out the listener's gain, so the value stays the same while muted.
float SoundOutput::AmbienceGain() const {
  return ambience_.Program < 0 ? 0.0f : ambience_.ProgramGain * ambience_.Volume * ambienceLevel_;
}

float SoundOutput::FadingGain() const {
  if (fading_.Program < 0) return 0.0f;
  return fading_.ProgramGain * fading_.Volume * ambienceLevel_ *
         static_cast<float>(fading_.FadeLeft / kAmbienceFadeSeconds);
}

void SoundOutput::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  applyGain();
}

// volume_ is untouched by muting, which is how unmuting finds the old loudness again.
void SoundOutput::applyGain() { alListenerf(AL_GAIN, muted_ ? 0.0f : volume_); }

}  // namespace dh::audio
