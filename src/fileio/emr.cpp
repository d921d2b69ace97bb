#include "fileio/emr.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "fileio/bitreader.hpp"
#include "fileio/streamreader.hpp"

namespace dh::fileio {
namespace {

constexpr const char* kNoBoneWarning = "Skeleton doesn't have bone to bind. Returning empty skeleton.";

// The renderer poses the model by walking the child lists from bone 0, so every child must be a
// bone of the skeleton and no bone may be reached twice (a loop would never end).
base::Status checkHierarchy(const std::vector<std::vector<uint8_t>>& children) {
  const size_t numBones = children.size();
  for (size_t b = 0; b < numBones; ++b) {
    for (uint8_t c : children[b]) {
      if (c >= numBones) {
        return base::Unrecoverable(fmt::format(
            "EMR skeleton is corrupt: bone {} names child bone {} but there are only {} bones", b, c, numBones));
      }
    }
  }
  std::vector<bool> reached(numBones, false);
  std::vector<size_t> pending{0};
  reached[0] = true;
  while (!pending.empty()) {
    const size_t b = pending.back();
    pending.pop_back();
    for (uint8_t c : children[b]) {
      if (reached[c]) {
        return base::Unrecoverable(fmt::format("EMR skeleton is corrupt: bone {} is reached twice from bone 0", c));
      }
      reached[c] = true;
      pending.push_back(c);
    }
  }
  return {};
}

}  // namespace

float convertFrameAngleToRadians(int64_t v) {
  return static_cast<float>(v) * (1.0f / 4096.0f) * 6.2831855f;
}

base::Result<EMROutput> LoadEMRStream(const Window& source, int64_t length, const EDDOutput& animations) {
  StreamReader r(source.Sub(0, length));
  EMROutput out;

  EMRHeader header;
  DH_TRY(r.ReadData(header));
  DH_TRY(r.ReadList(out.RelativePositionData, header.Count));
  r.SetPosition(header.OffsetArmatures);
  DH_TRY(r.ReadList(out.ArmatureData, header.Count));

  // Without bones there is no bone 0 to take the mesh id list from: the same empty skeleton as
  // for a bone that claims more children than there are bones.
  if (header.Count == 0) {
    base::Log(base::Channel::Files, base::Level::Warn, kNoBoneWarning);
    return EMROutput{};
  }

  // In a hierarchy every bone but the root has exactly one parent, so all child lists together
  // hold at most Count - 1 entries; more can only come from lists that overlap, and would let a
  // small file claim gigabytes of children.
  const int64_t maxLinks = header.Count - 1;
  int64_t links = 0;
  out.ArmatureChildren.resize(header.Count);
  for (size_t b = 0; b < header.Count; ++b) {
    const EMRArmature& arm = out.ArmatureData[b];
    if (arm.Count >= header.Count) {
      base::Log(base::Channel::Files, base::Level::Warn, kNoBoneWarning);
      return EMROutput{};
    }
    links += arm.Count;
    if (links > maxLinks) {
      return base::Unrecoverable(
          fmt::format("EMR skeleton is corrupt: its bones list more than {} children, more than {} bones can have",
                      maxLinks, header.Count));
    }
    r.SetPosition(int64_t{header.OffsetArmatures} + arm.Offset);
    DH_TRY(r.ReadList(out.ArmatureChildren[b], arm.Count));
  }
  DH_TRY(checkHierarchy(out.ArmatureChildren));

  r.SetPosition(int64_t{header.OffsetArmatures} + out.ArmatureData[0].Offset);
  DH_TRY(r.ReadList(out.MeshIdList, header.Count));

  // Whole 36-bit groups (three 12-bit angles) after the 12-byte frame header.
  const int64_t anglesPerFrame = header.ElementSize > 12 ? (int64_t{header.ElementSize} - 12) * 8 / 36 : 0;

  // Frame k's header must be in the data, and frame records do not overlap, so the angle lists
  // stay within a small multiple of the data's size.
  for (int64_t k = 0; k < animations.NumFrames; ++k) {
    AnimationFrame& frame = out.FrameData.emplace_back();
    r.SetPosition(int64_t{header.OffsetFrames} + k * header.ElementSize);
    DH_TRY(r.ReadData(frame.FrameHeader));
    BitReader bits(&r.GetWindow());
    frame.RotationAngles.resize(static_cast<size_t>(anglesPerFrame));
    for (auto& v : frame.RotationAngles) {
      v.x = convertFrameAngleToRadians(bits.UnsafeReadNumBitsLittleEndian(12));
      v.y = convertFrameAngleToRadians(bits.UnsafeReadNumBitsLittleEndian(12));
      v.z = convertFrameAngleToRadians(bits.UnsafeReadNumBitsLittleEndian(12));
    }
  }
  return out;
}

}  // namespace dh::fileio

