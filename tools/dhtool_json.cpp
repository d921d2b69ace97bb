// JSON views of the engine's records, keyed by field name in declaration order.
#include <memory>
#include <optional>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "fileio/esp.hpp"
#include "fileio/pld.hpp"
#include "fileio/msgtext.hpp"
#include "fileio/rdt.hpp"
#include "fileio/vab.hpp"
#include "dhtool.hpp"
#include "game/character.hpp"

using Json = nlohmann::ordered_json;

// to_json over the listed fields, in the order given, for what the readers make of the records
// (records read whole name their own fields). Defined in the records' own namespace so that
// nested records and lists of them are found by argument-dependent lookup.
#define DHTOOL_JSON(Type, ...)                                              \
  inline void to_json(Json& nlohmann_json_j, const Type& nlohmann_json_t) { \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__)) \
  }

namespace glm {
inline void to_json(Json& j, const vec3& v) { j = Json::array({v.x, v.y, v.z}); }
}  // namespace glm

namespace dh::fileio {

// Records read whole from the files are written with the names of their own field list.
template <RecordType T>
void to_json(Json& j, const T& record) {
  j = Json::object();
  VisitNamedFields(record, [&](std::string_view name, const auto& field) { j[std::string(name)] = field; });
}

DHTOOL_JSON(CameraInfo, CameraFrom, CameraTo, CameraFov)
DHTOOL_JSON(RIDOutput, CameraPositions, CameraMasks)
DHTOOL_JSON(RVDOutput, CameraSwitches)
DHTOOL_JSON(LITOutput, Lights)
DHTOOL_JSON(CollisionEntity, ScaIndex, X, Z, Width, Density, Shape, SlopeHeight, SlopeType, RampBottom,
            FloorCheck)
DHTOOL_JSON(SCAOutput, CollisionEntities)

inline void to_json(Json& j, const ScriptInstructionMap& m) {
  j = Json::object();
  m.ForEach([&](int64_t addr, std::span<const uint8_t> bytes) {
    j[std::to_string(addr)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
  });
}
DHTOOL_JSON(ScriptFunction, Instructions, StartProgramCounter)
DHTOOL_JSON(SCDOutput, ScriptData)

// Pictures are summarised: their pixels are what `dhtool png` is for.
inline void to_json(Json& j, const TIMOutput& t) {
  j = Json{{"ImageWidth", t.ImageWidth}, {"ImageHeight", t.ImageHeight}, {"NumPalettes", t.NumPalettes},
           {"NumBytes", t.NumBytes}};
}
template <class T>
void to_json(Json& j, const std::optional<T>& v) {
  if (v) {
    j = *v;
  } else {
    j = nullptr;
  }
}
template <class T>
void to_json(Json& j, const std::shared_ptr<T>& v) {
  if (v) {
    j = *v;
  } else {
    j = nullptr;
  }
}

DHTOOL_JSON(SpriteData, Id, FrameData, FramePositions, AnimMovements, ImageData)
DHTOOL_JSON(ESPOutput, SpriteData, ValidSpriteCount)

DHTOOL_JSON(MD1Object, TriangleVertices, TriangleNormals, TriangleIndices, TriangleTextures, QuadVertices,
            QuadNormals, QuadIndices, QuadTextures)
DHTOOL_JSON(MD1Output, Components, NumBytes)

DHTOOL_JSON(RDTOutput, Header, RIDOutput, CameraSwitchData, LightData, CollisionData, InitScriptData,
            RoomScriptData, SpriteOutput, ItemTextureData, ItemModelData)

DHTOOL_JSON(EDDTableElement, FrameId, Flag)
DHTOOL_JSON(EDDOutput, AnimationIndexFrames, NumFrames)
DHTOOL_JSON(AnimationFrame, FrameHeader, RotationAngles)
DHTOOL_JSON(EMROutput, RelativePositionData, ArmatureData, ArmatureChildren, MeshIdList, FrameData)
DHTOOL_JSON(PLDOutput, AnimationData, SkeletonData, MeshData, TextureData)

DHTOOL_JSON(VABHeaderOutput, Header, AudioSizes, NumBytes)

}  // namespace dh::fileio

namespace dh::tools {

namespace {

// Indented by one space a level, as the debug dump is.
std::string text(const Json& j) { return j.dump(1) + "\n"; }

// A .vab file is the bank header followed by the sample bodies.
base::Result<Json> vabJson(const std::string& path) {
  auto opened = fileio::FileSource::Open(path);
  if (!opened) return opened.error();
  std::shared_ptr<const fileio::ByteSource> file = std::move(*opened);
  const int64_t size = file->Size();
  fileio::Window w(file, 0, size);
  DH_ASSIGN_OR_RETURN(auto header, fileio::LoadVABHeaderStream(w, size));
  DH_ASSIGN_OR_RETURN(auto data, fileio::LoadVABDataStream(w.Sub(header.NumBytes, size), size - header.NumBytes,
                                                           header));
  Json sizes = Json::array();
  for (const auto& body : data.RawADPCMData) sizes.push_back(body.size());
  return Json{{"HeaderData", header},
              {"SampleData", Json{{"RawADPCMData", Json{{"SampleBytes", sizes}}}, {"NumBytes", data.NumBytes}}}};
}

}  // namespace

std::string RoomJson(const std::string& path) {
  const fileio::RDTOutput room = OrFail(fileio::LoadRDTFile(path));
  Json j = room;
  // The messages as readable text (line breaks as newlines), not as character codes.
  Json messages = Json::array();
  for (const auto& m : room.Messages) messages.push_back(fileio::DecodeMSGText(m));
  j["Messages"] = messages;
  // The characters the init script places, when it places any.
  const auto placements = game::CharacterPlacements(room.InitScriptData.ScriptData);
  if (!placements.empty()) j["Characters"] = placements;
  return text(j);
}

std::string PlayerModelJson(const std::string& path) { return text(OrFail(fileio::LoadPLDFile(path))); }

std::string SpriteEffectsJson(const std::string& path) { return text(OrFail(fileio::LoadESPFile(path))); }

std::string SoundBankJson(const std::string& path) { return text(OrFail(base::Within(path, vabJson(path)))); }

}  // namespace dh::tools
