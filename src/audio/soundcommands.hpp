#pragma once
// What the two sound instructions of a room script ask for, read from their operands. Pure: the
// caller hands the request to SoundOutput.
//
//   SeOn (12 bytes): byte 1 the bank program, byte 2 its volume 0-127 (0 is full), bytes 4-5,
//     6-7, 8-9 the world position X, Y, Z (signed 16-bit); bytes 3, 10, 11 unused.
//       if (auto r = audio::ReadSeOn(bytes)) out.PlayEffect(r->Program, r->Position, r->Volume);
//   SceBgmControl: Id the bank program, Operation 0 stop / 1 start looping / 2 set the volume,
//     volume max(LeftVolume, RightVolume) / 127 (0 when starting is full); Type unused.
//       audio::ApplyAmbience(out, audio::ReadSceBgmControl(record));
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "fileio/scd_instructions.hpp"

namespace dh::audio {

class SoundOutput;

inline constexpr int kSeOnLength = 12;

struct EffectRequest {
  int Program = 0;
  float Volume = 1.0f;  // 0..1
  glm::vec3 Position{0.0f};
};

// The request of a SeOn instruction's bytes (opcode first); none when fewer than 12 bytes.
std::optional<EffectRequest> ReadSeOn(std::span<const uint8_t> instruction);

enum class AmbienceOperation { Stop, Start, SetVolume, None };

struct AmbienceRequest {
  AmbienceOperation Operation = AmbienceOperation::None;  // None for an operation number it does not know
  int Program = 0;
  float Volume = 1.0f;  // 0..1
};

AmbienceRequest ReadSceBgmControl(const fileio::ScriptInstrSceBgmControl& instruction);

// Carries the request out on the output.
void ApplyAmbience(SoundOutput& output, const AmbienceRequest& request);

}  // namespace dh::audio
