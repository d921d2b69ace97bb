#pragma once
// What the authoring tests share: running the forge, writing replays, playing the engine to the
// end of one, and walking through the door new-room put in the hall.
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "demodata.hpp"
#include "program.hpp"

namespace dh::test {

inline const std::filesystem::path kDemoContent = std::filesystem::path(DH_SOURCE_DIR) / "demo";
inline constexpr double kReplayFrame = 1.0 / 60.0;

inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// The forge run in `dir`; its exit status, with what it printed in `output`.
inline int forge(const std::filesystem::path& dir, const std::string& args, std::string* output = nullptr) {
  const std::string log = (dir / "forge-out.txt").string();
  const int status =
      std::system(("cd '" + dir.string() + "' && '" + kForgeProgram + "' " + args + " >'" + log + "' 2>&1").c_str());
  if (output) *output = ReadFileText(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A replay: `idle` frames holding nothing, `forward` frames walking, `after` frames holding nothing.
inline void writeReplay(const std::filesystem::path& p, int idle, int forward, int after) {
  std::string text = "duskhaven-replay 1\n0\n";
  for (int i = 0; i < idle + forward + after; ++i)
    text += fmt::format("{}{}\n", kReplayFrame, i >= idle && i < idle + forward ? " forward" : "");
  writeText(p, text);
}

// The engine played to the end of a replay in `game`: the line it ends with.
inline std::string play(const std::filesystem::path& game, std::vector<std::string> args) {
  using namespace std::chrono_literals;
  for (const char* a : {"--exit-after-replay", "--max-fps", "0", "--mute"}) args.push_back(a);
  Program p(game, args);
  EXPECT_EQ(p.Wait(60s), 0) << p.Stderr();
  std::smatch m;
  const std::string out = p.Stdout();
  return std::regex_search(out, m, std::regex("Replay finished [^\n]*")) ? m.str() : "no end line in:\n" + out + p.Stderr();
}

// The hall's door to room 1:`room` as new-room wrote it: the zone's corner and size, and where the
// new room's door back puts the player in the hall, with the camera that shows it.
struct HallDoor {
  glm::vec2 corner{0}, size{0}, arrival{0};
  std::string camera;
  bool found = false;
};

inline HallDoor FindHallDoor(const std::filesystem::path& content, int room) {
  HallDoor d;
  const std::string newScript = ReadFileText(content / fmt::format("scripts/room1{:02x}0.dhs", room));
  const std::string hallScript = ReadFileText(content / "scripts/room1000.dhs");
  std::smatch back, door;
  if (!std::regex_search(newScript, back, std::regex(R"(to: 1:0; camera: (\d+); arrive: (-?\d+), 0, (-?\d+))"))) return d;
  if (!std::regex_search(hallScript, door,
                         std::regex(fmt::format(R"(door \w+ \{{ area: (-?\d+), (-?\d+), (\d+), (\d+); to: 1:{};)", room))))
    return d;
  d.arrival = {std::stof(back[2]), std::stof(back[3])};
  d.camera = back[1];
  d.corner = {std::stof(door[1]), std::stof(door[2])};
  d.size = {std::stof(door[3]), std::stof(door[4])};
  d.found = true;
  return d;
}

// Starts in the hall where the new room's door puts the player, facing the hall's door to it,
// and walks: the line the replay ends with.
inline std::string WalkThroughHallDoor(const std::filesystem::path& game, const HallDoor& d) {
  const glm::vec2 centre = d.corner + d.size / 2.0f;
  // Angle 0 faces +X; the facing vector is (cos a, -sin a) on the floor plan.
  const float angle = glm::degrees(std::atan2(-(centre.y - d.arrival.y), centre.x - d.arrival.x));
  writeReplay(game / "walk.replay", 10, 40, 20);
  return play(game, {"--start-room", "1:0:" + d.camera, "--at", fmt::format("{},0,{},{}", d.arrival.x, d.arrival.y, angle),
                     "--replay", "walk.replay"});
}

}  // namespace dh::test
