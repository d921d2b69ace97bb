/*
 * Runs a room's scripts without drawing anything and prints the variables and bits they leave
 * behind. ParseScriptArgs turns the command line into options, and RunScriptFile reads the file
 * and picks by extension between a whole room and a bare script chunk. RunScriptBytes then builds
 * a small game, loads the scripts into it, and runs the room's start and the requested passes on
 * one ScriptDef, whose state is printed at the end. Bad arguments come back as errors, while load
 * failures go to the base Fatal functions.
 */
#include "scriptrun.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "base/log.hpp"
#include "dhtool.hpp"
#include "fileio/rdt.hpp"
#include "fileio/source.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "script/renderhooks.hpp"
#include "script/roomstart.hpp"
#include "world/gameworld.hpp"

namespace dh::tools {

namespace {

// Item slots the renderer has; a script may place only models below this index.
constexpr int64_t kItemSlots = 32;
// Seconds of one pass after the room load.
constexpr double kTickSeconds = 0.05;

// The renderer's side of the item and sprite instructions without drawing anything: the same
// checks on item indexes, nothing shown.
class HeadlessRenderHooks final : public script::RenderHooks {
 public:
  HeadlessRenderHooks(std::vector<bool> present, size_t textures)
      : present_(std::move(present)), textures_(textures) {}

  // The bounds are tested before present_ is indexed. With 3 models and 2 textures, index 2 is
  // fatal for want of a texture, while 255 returns before the checks.
  void SetItemEntity(const fileio::ScriptInstrObjModelSet& item) override {
    if (item.ObjectIndex == 255) return;
    const size_t i = item.ObjectIndex;
    if (i >= static_cast<size_t>(kItemSlots) || i >= present_.size() || i >= textures_ || !present_[i]) {
      base::Fatalf("Room script places item model {}, but the room has {} item models and {} item textures", i,
                   present_.size(), textures_);
    }
  }
  void AddSprite(const fileio::ScriptInstrSceEsprOn&) override {}
  // The smallest of the three limits: 40 models and 35 textures give 32.
  int64_t ItemModelCount() const override {
    return static_cast<int64_t>(std::min({present_.size(), textures_, static_cast<size_t>(kItemSlots)}));
  }
  void SetItemRotationAngle(int64_t, float) override {}

 private:
  std::vector<bool> present_;  // per model: both mesh and texture exist
  size_t textures_;
};

struct HeadlessGame {
  game::GameDef Game = game::NewGame();
  std::unique_ptr<HeadlessRenderHooks> Hooks;
};

void loadRoom(std::span<const uint8_t> bytes, HeadlessGame& h) {
  const auto size = static_cast<int64_t>(bytes.size());
  auto rdt = fileio::LoadRDT(fileio::Window::FromBytes({bytes.begin(), bytes.end()}), size);
  if (!rdt) base::FatalOn(rdt.error(), "Error loading RDT file. ");
  std::vector<bool> present;
  for (size_t i = 0; i < rdt->ItemModelData.size(); ++i) {
    present.push_back(rdt->ItemModelData[i] != nullptr && i < rdt->ItemTextureData.size() &&
                      rdt->ItemTextureData[i] != nullptr);
  }
  // Has to come before LoadRoom, which is given the room by move; the texture count is still read
  // from it here.
  h.Hooks = std::make_unique<HeadlessRenderHooks>(std::move(present), rdt->ItemTextureData.size());
  h.Game.LoadRoom(std::move(*rdt));
}

void loadChunk(std::span<const uint8_t> bytes, const ScriptRunOptions& o, HeadlessGame& h) {
  const auto size = static_cast<int64_t>(bytes.size());
  auto scd = fileio::LoadRDT_SCDStream(fileio::Window::FromBytes({bytes.begin(), bytes.end()}), size);
  if (!scd) base::FatalOn(scd.error(), "Error loading script chunk. ");
  std::vector<fileio::CollisionEntity> shapes;
  for (int id : o.Collision) {
    fileio::CollisionEntity e;
    e.ScaIndex = id;
    shapes.push_back(e);
  }
  // A bare chunk has no room around it, so the options supply one: default cameras in the number
  // asked for, and shapes on which only ScaIndex is set.
  h.Game.GameWorld->GameRoom =
      world::NewRoom(o.Cameras, std::vector<fileio::CameraInfo>(static_cast<size_t>(o.Cameras)), {}, std::move(shapes));
  // The one chunk serves as both init and room script. The copy has to be made first, because the
  // next line moves the data away.
  h.Game.RoomScript.InitScriptData = scd->ScriptData;
  h.Game.RoomScript.RoomScriptData = std::move(scd->ScriptData);
  h.Hooks = std::make_unique<HeadlessRenderHooks>(std::vector<bool>(static_cast<size_t>(o.ItemModels), true),
                                                  static_cast<size_t>(o.ItemModels));
}

base::Result<int64_t> number(const std::string& option, const std::string& text, int64_t lo, int64_t hi) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // "12x" stops before the end and "" has no digits, so both are refused, as is a number too large
  // for 64 bits.
  if (ec != std::errc() || p != end || v < lo || v > hi) {
    return base::Error(fmt::format("{} wants a whole number from {} to {}, not '{}'", option, lo, hi, text));
  }
  return v;
}

}  // namespace

base::Result<std::string> ParseScriptArgs(const std::vector<std::string>& args, ScriptRunOptions& o) {
  std::string file;
  bool ticks = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i onto the value, whatever it looks like: "--ticks --trace" hands "--trace" to
    // number(), which refuses it. The reference a still names the option afterwards, as it stays
    // bound to the earlier element.
    auto value = [&]() -> base::Result<std::string> {
      if (i + 1 >= args.size()) return base::Error(a + " needs a value");
      return args[++i];
    };
    if (a == "--trace") {
      o.Trace = true;
    } else if (a == "--init-pass") {
      o.InitPass = true;
    } else if (a == "--program-start") {
      o.ProgramStart = true;
    } else if (a == "--ticks") {
      DH_ASSIGN_OR_RETURN(auto v, value());
      DH_ASSIGN_OR_RETURN(o.Ticks, number(a, v, 0, int64_t{1} << 40));
      // Kept as a flag because 0 is a valid count, so o.Ticks alone could not tell whether the
      // option was given.
      ticks = true;
    } else if (a == "--cameras") {
      DH_ASSIGN_OR_RETURN(auto v, value());
      DH_ASSIGN_OR_RETURN(o.Cameras, number(a, v, 0, 255));
    } else if (a == "--item-models") {
      DH_ASSIGN_OR_RETURN(auto v, value());
      DH_ASSIGN_OR_RETURN(o.ItemModels, number(a, v, 0, 255));
    } else if (a == "--collision") {
      DH_ASSIGN_OR_RETURN(auto v, value());
      o.Collision.clear();
      size_t pos = 0;
      // For "3,17" the first piece is "3" and pos becomes 2; the next search finds no comma, so
      // the rest, "17", is the last piece. An empty value leaves the list empty, but a trailing
      // comma leaves an empty piece, which is refused.
      while (!v.empty()) {
        const size_t comma = v.find(',', pos);
        DH_ASSIGN_OR_RETURN(auto id, number(a, v.substr(pos, comma - pos), 0, 65535));
        o.Collision.push_back(static_cast<int>(id));
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else if (a.rfind("--", 0) == 0 || !file.empty()) {
      return base::Error("unexpected argument " + a);
    } else {
      file = a;
    }
  }
  if (file.empty()) return base::Error("no FILE given");
  if (!ticks) return base::Error("--ticks K is required");
  return file;
}

void RunScriptBytes(std::span<const uint8_t> bytes, bool room, const ScriptRunOptions& o) {
  HeadlessGame h;
  h.Game.GameWorld = world::NewGameWorld();
  h.Game.Player = std::make_shared<game::Player>(game::NewPlayer(glm::vec3(0.0f)));
  h.Game.StateStatus = game::RoomLoadStep::RunGameLoop;
  if (room) {
    loadRoom(bytes, h);
  } else {
    loadChunk(bytes, o, h);
  }

  const auto def = script::NewScriptDef();
  // Set before the start scripts run, so that tracing and the budget cover them too.
  def->SetTraceEnabled(o.Trace);
  def->SetInstructionBudget(o.InstructionBudget);
  script::StartRoomScripts(*def, h.Game.RoomScript, &h.Game, h.Hooks.get(),
                           {.NewGame = o.ProgramStart, .InitPass = o.InitPass});
  const fileio::ScriptFunction& main = h.Game.RoomScript.RoomScriptData;
  // With 0 ticks only the start above runs; 20 ticks make one second of script time.
  for (int64_t k = 0; k < o.Ticks; ++k) def->RunScript(main, &h.Game, h.Hooks.get(), kTickSeconds);
  PrintScriptState(*def);
}

void RunScriptFile(const std::string& path, const ScriptRunOptions& o) {
  auto bytes = fileio::ReadWholeFile(path);
  if (!bytes) base::Fatal("Cannot read " + path + ": " + bytes.error().message);
  RunScriptBytes(*bytes, Extension(path) == ".rdt", o);
}

void PrintScriptState(const script::ScriptDef& def) {
  std::string out = "=== state ===\n";
  for (const auto& [id, value] : def.ScriptVariable()) out += fmt::format("var {} {}\n", id, value);
  for (const auto& [array, bits] : def.Values().BitArrays) {
    // An array without bits still gets a line, as the inner loop prints nothing for it.
    if (bits.empty()) out += fmt::format("bitarray {}\n", array);
    for (const auto& [bit, value] : bits) out += fmt::format("bit {} {} {}\n", array, bit, value);
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace dh::tools
