#include "fileio/pld.hpp"

#include <vector>

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {
namespace {

// Each part runs from its offset to the end of the file.
Window partWindow(const Window& source, int64_t fileLength, int64_t offset) {
  return source.Sub(offset, fileLength - offset);
}

base::Result<EDDOutput> loadAnimationData(const Window& source, int64_t fileLength, int64_t offset) {
  return base::Within("EDD animations", LoadEDDStream(partWindow(source, fileLength, offset), fileLength - offset));
}

base::Result<EMROutput> loadSkeletonData(const Window& source, int64_t fileLength, int64_t offset,
                                         const EDDOutput& animations) {
  return base::Within("EMR skeleton",
                      LoadEMRStream(partWindow(source, fileLength, offset), fileLength - offset, animations));
}

base::Result<MD1Output> loadMeshData(const Window& source, int64_t fileLength, int64_t offset) {
  return base::Within("MD1 mesh", LoadMD1Stream(partWindow(source, fileLength, offset), fileLength - offset));
}

base::Result<TIMOutput> loadTexture(const Window& source, int64_t fileLength, int64_t offset) {
  return base::Within("TIM texture", LoadTIMStream(partWindow(source, fileLength, offset), fileLength - offset));
}

// The animated model is posed by walking the skeleton from bone 0, placing each reached bone's
// mesh component with that frame's angle for the bone, and every pose starts at its first entry.
// Parts that disagree on this would make the renderer read past its lists, so such a model is a
// fatal error, naming the model and what is missing.
base::Status checkDrawable(const PLDOutput& m, const std::string& what) {
  const EMROutput& s = m.SkeletonData;
  const size_t numBones = s.RelativePositionData.size();
  if (numBones == 0) {
    return base::Unrecoverable(fmt::format("{}: the skeleton has no bones, so the model cannot be posed", what));
  }

  for (size_t k = 0; k < s.FrameData.size(); ++k) {
    if (s.FrameData[k].RotationAngles.size() < numBones) {
      return base::Unrecoverable(fmt::format("{}: skeleton frame {} holds {} joint angles for {} bones", what, k,
                                         s.FrameData[k].RotationAngles.size(), numBones));
    }
  }

  // The loader guarantees a tree of existing bones; the bones reached from bone 0 need a component.
  const size_t numComponents = m.MeshData.Components.size();
  std::vector<size_t> pending{0};
  while (!pending.empty()) {
    const size_t b = pending.back();
    pending.pop_back();
    if (b >= numComponents) {
      return base::Unrecoverable(fmt::format("{}: bone {} has no mesh component, the mesh has {}", what, b, numComponents));
    }
    for (uint8_t c : s.ArmatureChildren[b]) pending.push_back(c);
  }

  const auto& poses = m.AnimationData.AnimationIndexFrames;
  for (size_t p = 0; p < poses.size(); ++p) {
    if (poses[p].empty()) return base::Unrecoverable(fmt::format("{}: animation {} has no frames", what, p));
  }
  return {};
}

base::Result<PLDOutput> loadPLD(const Window& source, int64_t fileLength, const std::string& what) {
  StreamReader r(source.Sub(0, fileLength));
  PLDHeader header;
  DH_TRY(base::Within("header", r.ReadData(header)));
  r.SetPosition(header.DirOffset);
  PLDOffsets offsets;
  DH_TRY(base::Within("directory", r.ReadData(offsets)));

  PLDOutput out;
  DH_ASSIGN_OR_RETURN(out.AnimationData, loadAnimationData(source, fileLength, offsets.OffsetAnimation));
  DH_ASSIGN_OR_RETURN(out.SkeletonData,
                      loadSkeletonData(source, fileLength, offsets.OffsetSkeleton, out.AnimationData));
  DH_ASSIGN_OR_RETURN(out.MeshData, loadMeshData(source, fileLength, offsets.OffsetMesh));
  DH_ASSIGN_OR_RETURN(out.TextureData, loadTexture(source, fileLength, offsets.OffsetTexture));
  DH_TRY(checkDrawable(out, what));
  return out;
}

}  // namespace

base::Result<PLDOutput> LoadPLDStream(const Window& source, int64_t fileLength) {
  return loadPLD(source, fileLength, "PLD data");
}

base::Result<PLDOutput> LoadPLDFile(const std::string& fileName) {
  // The bit-packed parts are read a byte at a time, so the model is read from memory.
  auto bytes = ReadWholeFile(fileName);
  if (!bytes) return base::MissingFile("PLD file doesn't exist:" + fileName);
  const int64_t size = static_cast<int64_t>(bytes->size());
  return base::Within(fileName, loadPLD(Window::FromBytes(std::move(*bytes)), size, "PLD file " + fileName));
}

}  // namespace dh::fileio
