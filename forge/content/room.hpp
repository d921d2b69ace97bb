#pragma once
// A demo room as the forge reads it from demo/rooms/*.json: floor plan, collision shapes
// (each with the look the background painter gives it), extra scenery, lights, cameras with the
// floor regions they show, and the names of the room's scripts, models and effects.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "base/result.hpp"
#include "raster/masks.hpp"
#include "raster/raster.hpp"

namespace dh::forge {

struct ShapeLook {
  std::string kind = "none";  // wall, prism, pillar, table, fountain, crate, ramp, block, rail, none
  std::string material;
  float height = 0;   // how tall the painted scenery is (world units, up from its base)
  float base = 0;     // Y of its base (0 = floor level, -1800 = the upper level)
  bool mask = false;  // scenery that can stand in front of the player gets camera masks
};

struct RoomShape {
  std::string name;
  int line = 0;
  int shape = 0;             // collision shape number (0-15)
  int x = 0, z = 0, w = 0, d = 0;
  uint32_t floors = 1;       // FloorNumFlag bits
  int slopeType = 0;         // ramps: 0 rises from X, 1 from X+W, 2 from Z, 3 from Z+D
  int slopeLevel = 0;        // ramps: height in floors (x -1800)
  ShapeLook look;
};

struct SceneryPiece {
  std::string name;
  int line = 0;
  std::string kind;          // box, quad, cylinder
  std::string material;
  glm::vec3 lo{0}, hi{0};
  std::vector<glm::vec3> points;
  glm::vec2 centre{0};
  float radius = 0, top = 0, bottom = 0;
  bool mask = false;
};

struct CameraRegion {
  int floor = 0;  // 255 = any floor
  std::array<glm::ivec2, 4> quad;
};

struct RoomCamera {
  std::string name;
  int line = 0;
  CameraSpec spec;
  std::vector<CameraRegion> regions;
  // A camera only scripts cut to: it has no floor region and no switch zones of its own, so the
  // view holds until the script cuts back.
  bool cutOnly = false;
  // A background rendered elsewhere instead of the forge's painting: a 320 x 240 picture and a
  // 16-bit grey depth picture of the same view (distance along the view axis = value x
  // depthScale; 65535 = nothing there), paths relative to the content folder.
  std::string picture, depthPicture;
  float depthScale = 1.0f;
  bool dither = true;
};

struct FloorSound {
  int x = 0, y = 0, width = 0, depth = 0, sound = 0, height = 0;
};

struct RoomDesc {
  std::string path;
  std::string text;  // the file's text, for line lookups
  std::string name;
  int stage = 1, room = 0;
  glm::ivec4 floorRect{0};  // x0, z0, x1, z1
  std::string floorMaterial;
  float ceilingY = -4200;
  std::string ceilingMaterial;
  std::string wallMaterial;
  std::map<std::string, Material> materials;
  glm::vec3 ambient{0.2f};
  glm::vec3 fogColor{0.0f};
  float fogStart = 14000, fogEnd = 40000;
  std::vector<PointLight> lights;
  std::vector<RoomShape> shapes;
  std::vector<SceneryPiece> scenery;
  std::vector<RoomCamera> cameras;
  std::vector<std::array<glm::ivec2, 4>> upperFloor;  // walkable areas of the upper level
  std::vector<std::string> itemModels;
  std::vector<std::string> effects;
  std::vector<std::string> messages;
  std::vector<std::string> messageNames;  // what scripts call each message ("" unnamed)
  std::vector<int> messageLines;          // where each is written
  std::vector<FloorSound> floorSounds;
  // Footstep surfaces of the room's sound bank, one program each in this order: a floor area's
  // sound is the program number of its surface.
  std::vector<std::string> stepSounds;
  // After the footsteps: the room's looping ambience (when named), then its one-shot effects, one
  // program each in this order.
  std::string ambience;
  std::vector<std::string> soundEffects;
  // File names in the content's scripts/: two assembler files, or one script language file
  // (.dhs) named for both ("scripts": "room1000.dhs").
  std::string initScript, mainScript;
};

// Reads and checks a room description. An error reads "FILE:LINE: message" (line 0 when it
// concerns no one line), as every content error does; the demo command prints it and exits 1.
base::Result<RoomDesc> LoadRoomDesc(const std::string& path);

// A JSON reader's syntax error (`what`, found at `byte` of `text`) in plain words, and the line
// where the mistake is.
std::string JsonSyntaxMessage(const std::string& text, size_t byte, const std::string& what, int* line);
// The character that starts at byte `at` of UTF-8 text, all its bytes, for messages that show it.
std::string WholeCharacter(const std::string& text, size_t at);

// A JSON reader's error about a value (a missing field, a wrong type) without its reference.
std::string JsonValueMessage(const std::string& what);

// The room as triangles for the rasteriser, plus the object ids that get masks.
struct RoomScene {
  Scene scene;
  std::vector<int32_t> occluders;
};
RoomScene BuildRoomScene(const RoomDesc& room);

// One camera's rendered background and masks.
struct CameraPicture {
  Frame frame;
  std::vector<std::vector<uint16_t>> pixels;  // 240 rows of 320 raw pixels
  CameraMasks masks;
};
CameraPicture RenderRoomCamera(const RoomDesc& room, const RoomScene& scene, size_t camera);

// The camera's background as the room file gets it: the forge's own painting, or the picture the
// camera names (converted to 15-bit colour), with masks cut from its depth picture by the same
// rule as the painting's. Which scenery a pixel shows, and so which pixels can hide the player,
// comes from the room's description; a described piece only counts where the depth picture agrees
// that it is what is seen there. Errors read "FILE:LINE: message".
base::Result<CameraPicture> CameraBackground(const RoomDesc& room, const RoomScene& scene, size_t camera,
                                             const std::string& contentDir);

// Beyond this much difference between the described scenery's distance and the depth picture's,
// the picture shows something else at that pixel.
inline constexpr float kRenderedDepthTolerance = 300.0f;

// The camera switch zone records of the room, in file order: for every camera, one zone per
// region of every other camera (regions of camera 0 twice, since a lone zone back to camera 0
// is never tested by the engine).
struct SwitchZone {
  int flag = 0, floor = 0, cam0 = 0, cam1 = 0;
  std::array<glm::ivec2, 4> quad;
};
std::vector<SwitchZone> BuildSwitchZones(const RoomDesc& room);

}  // namespace dh::forge
