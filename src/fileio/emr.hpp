#pragma once
// EMR skeleton of the player model: bone offsets, the bone hierarchy and every animation frame
// as packed 12-bit joint angles.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "base/result.hpp"
#include "fileio/edd.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct EMRHeader {
  uint16_t OffsetArmatures = 0;  // bone hierarchy table
  uint16_t OffsetFrames = 0;     // first frame record
  uint16_t Count = 0;            // bones
  uint16_t ElementSize = 0;      // bytes per frame record
  DH_RECORD_FIELDS(OffsetArmatures, OffsetFrames, Count, ElementSize)
};

// A bone's position relative to its parent.
struct EMRRelativePosition {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  DH_RECORD_FIELDS(X, Y, Z)
};

struct EMRArmature {
  uint16_t Count = 0;   // children
  uint16_t Offset = 0;  // child list position, counted from OffsetArmatures
  DH_RECORD_FIELDS(Count, Offset)
};

// Per-frame offset and speed values, kept as stored.
struct EMRFrame {
  int16_t XOffset = 0;
  int16_t YOffset = 0;
  int16_t ZOffset = 0;
  int16_t XSpeed = 0;
  int16_t YSpeed = 0;
  int16_t ZSpeed = 0;
  DH_RECORD_FIELDS(XOffset, YOffset, ZOffset, XSpeed, YSpeed, ZSpeed)
};

struct AnimationFrame {
  EMRFrame FrameHeader;
  std::vector<glm::vec3> RotationAngles;  // radians about x, y, z; one vector per bone
};

struct EMROutput {
  std::vector<EMRRelativePosition> RelativePositionData;
  std::vector<EMRArmature> ArmatureData;
  std::vector<std::vector<uint8_t>> ArmatureChildren;  // per bone, its child bone numbers
  std::vector<uint8_t> MeshIdList;
  std::vector<AnimationFrame> FrameData;  // EDDOutput::NumFrames frames
};

// A 12-bit joint angle (fraction v/4096 of a turn) in radians, in 32-bit float arithmetic.
float convertFrameAngleToRadians(int64_t v);

// Reads the skeleton from offset 0 of source, through a window of `length` bytes, with as many
// frames as the animation index uses.
base::Result<EMROutput> LoadEMRStream(const Window& source, int64_t length, const EDDOutput& animations);

}  // namespace dh::fileio
