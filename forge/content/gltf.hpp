#pragma once
// Models from glTF 2.0 (.gltf with its buffers and pictures, or .glb): a skinned, animated mesh
// becomes the engine's jointed model (PLD: skeleton, animations, mesh, texture), any mesh an item
// model (MD1 and its TIM texture).
//
// The engine's models are rigid parts on a skeleton: each joint of the skin becomes a part, and
// each triangle goes with the joint that most of its corners follow most. glTF's Y points up and
// its models face +Z; the engine's Y points down and its models face +X, so every point turns
// (x, y, z) -> (z, -y, x), and glTF's metres become `scale` world units each. The texture is the
// base colour picture of the material (at most 256 x 256), or, without one, a small picture of
// the materials' base colours and the vertices' colours, one texel a colour.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::forge {

// The engine's animation numbers: what the player's movement plays.
inline constexpr int kAnimationWalkForward = 0;
inline constexpr int kAnimationWalkBackward = 1;

struct ModelImport {
  std::string file;
  // Clip name -> animation number. Empty: the names "walk" (or "walk forward") and "walk back"
  // (or "walk backward"), matched as the script language matches names.
  std::map<std::string, int> clips;
  float scale = 1000.0f;  // world units per glTF unit (metres)
};

struct ImportedModel {
  std::vector<uint8_t> pld;       // jointed models
  std::vector<uint8_t> md1, tim;  // item models (tim also the PLD's texture)
  std::vector<std::string> notes; // what was left out or changed, for the author
};

// A content's model name that is a file of the author's (.gltf or .glb) rather than one the
// forge builds.
bool IsModelFile(const std::string& name);

// The content's table of its own models (models.json), when there is one:
//   {"player": {"model": "models/hero.gltf", "clips": {"walk": 0, "walk back": 1}, "scale": 1000}}
// Errors read "FILE:LINE: message".
struct ContentModels {
  bool player = false;
  ModelImport playerModel;
};
base::Result<ContentModels> LoadContentModels(const std::string& contentDir);

// A jointed model (player or character). Errors name the file and say which limit was met.
base::Result<ImportedModel> ImportJointedModel(const ModelImport& options);
// A still model: the mesh as it stands in the file (the bind pose of a skinned one).
base::Result<ImportedModel> ImportStillModel(const ModelImport& options);

// `duskhaven-forge import-model FILE --as player|character|item|door OUT [--clips NAME=N,...]
// [--scale S]`: writes OUT (a .PLD) or OUT.md1 and OUT.tim, prints the notes.
int ImportModelCommand(const std::string& file, const std::string& as, const std::string& out,
                       const std::string& clips, const std::string& scale);

}  // namespace dh::forge
