#pragma once
// PLD: the player model container. It bundles the animation index (EDD), the skeleton (EMR),
// the mesh (MD1) and the texture (TIM).
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "fileio/edd.hpp"
#include "fileio/emr.hpp"
#include "fileio/md1.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"
#include "fileio/tim.hpp"

namespace dh::fileio {

struct PLDHeader {
  uint32_t DirOffset = 0;  // where PLDOffsets is
  uint32_t DirCount = 0;
  DH_RECORD_FIELDS(DirOffset, DirCount)
};

// Offsets from the start of the file; each part runs from its offset to the end of the file.
struct PLDOffsets {
  uint32_t OffsetAnimation = 0;
  uint32_t OffsetSkeleton = 0;
  uint32_t OffsetMesh = 0;
  uint32_t OffsetTexture = 0;
  DH_RECORD_FIELDS(OffsetAnimation, OffsetSkeleton, OffsetMesh, OffsetTexture)
};

struct PLDOutput {
  EDDOutput AnimationData;
  EMROutput SkeletonData;
  MD1Output MeshData;
  TIMOutput TextureData;
};

// Opens and reads the player model; a missing file is the complete error
// "PLD file doesn't exist:" and the name.
base::Result<PLDOutput> LoadPLDFile(const std::string& fileName);

// Reads a player model from offset 0 of source, whose whole length is fileLength. Read errors of
// the parts are returned. A model whose parts cannot be drawn together (a skeleton with no bones,
// a child bone that does not exist or is reached twice, fewer joint angles per frame than bones,
// a bone without a mesh component, an animation without frames) is a fatal error.
base::Result<PLDOutput> LoadPLDStream(const Window& source, int64_t fileLength);

}  // namespace dh::fileio
