// Characters of a room: placement, the four behaviours frame by frame, collision with the room,
// the player and each other, and the sounds and hits they report.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "game/character.hpp"
#include "game/player.hpp"
#include "base/log.hpp"
#include "fileio/pld.hpp"
#include "world/collision.hpp"

namespace dh::game {
namespace chartest {

using fileio::CollisionEntity;

constexpr double kFrame = 1.0 / 60.0;

CollisionEntity shapeAt(int shape, int x, int z, int w, int d, uint32_t floors = 0b1) {
  CollisionEntity e;
  e.X = x;
  e.Z = z;
  e.Width = w;
  e.Density = d;
  e.Shape = shape;
  for (int k = 0; k < 32; ++k) e.FloorCheck[static_cast<size_t>(k)] = ((floors >> k) & 1u) != 0;
  return e;
}

// Four walls around the square -half..half, 200 thick, on floors 0 and 1.
std::vector<CollisionEntity> squareRoom(int half) {
  return {shapeAt(0, -half - 200, -half - 200, 2 * half + 400, 200, 0b11),
          shapeAt(0, -half - 200, half, 2 * half + 400, 200, 0b11),
          shapeAt(0, -half - 200, -half, 200, 2 * half, 0b11), shapeAt(0, half, -half, 200, 2 * half, 0b11)};
}

fileio::ScriptInstrSceEmSet placement(uint8_t id, CharacterBehaviour behaviour, int16_t x, int16_t z,
                                      uint16_t dirY = 0, uint16_t range = 0) {
  fileio::ScriptInstrSceEmSet p;
  p.Opcode = fileio::OP_SCE_EM_SET;
  p.Id = id;
  p.Type = static_cast<uint8_t>(behaviour);
  p.ModelType = 1;
  p.X = x;
  p.Z = z;
  p.DirY = dirY;
  p.Motion = 0;
  p.CtrFlag = range;
  return p;
}

struct Scene {
  RoomCharacters chars;
  std::vector<CollisionEntity> room = squareRoom(20000);
  Player player = NewPlayer({0, 0, 0});
  std::vector<int> hits;
  std::vector<std::pair<int, CharacterSound>> sounds;

  Character& add(const fileio::ScriptInstrSceEmSet& p) {
    chars.Place(NewCharacter(p));
    return *chars.Find(p.Id);
  }
  void run(double seconds, double frame = kFrame) {
    CharacterHooks hooks;
    hooks.HitPlayer = [&](const Character& c) { hits.push_back(c.Id); };
    hooks.Sound = [&](const Character& c, CharacterSound s) { sounds.push_back({c.Id, s}); };
    const long frames = std::lround(seconds / frame);
    for (long k = 0; k < frames; ++k) UpdateCharacters(chars, room, player, frame, hooks);
  }
  const Character& at(int id) const { return *chars.Find(id); }
};

float flatDistance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(game_Character, PlacementTakesTheRecordsFields) {
  fileio::ScriptInstrSceEmSet p;
  p.Aot = 7;
  p.Id = 3;
  p.Type = 2;
  p.Status = 1;
  p.SoundFlag = 4;
  p.ModelType = 26;
  p.EmSetFlag = 12;
  p.X = 1200;
  p.Y = -1800;
  p.Z = -3400;
  p.DirY = 5120;  // a turn and a quarter
  p.Motion = 4;
  p.CtrFlag = 2500;
  const Character c = NewCharacter(p);
  EXPECT_EQ(c.Id, 3);
  EXPECT_EQ(c.ModelType, 26);
  EXPECT_EQ(c.Position, glm::vec3(1200, -1800, -3400));
  EXPECT_EQ(c.Home, c.Position);
  EXPECT_EQ(c.DirY, 1024.0f);
  EXPECT_EQ(c.FacingDegrees(), 90.0f);
  EXPECT_EQ(c.Floor, 1);
  EXPECT_EQ(c.Motion, 4);
  EXPECT_EQ(c.Animation, 4);
  EXPECT_EQ(c.Behaviour(), CharacterBehaviour::Follow);
  EXPECT_EQ(c.Status, kCharacterRemoved);
  EXPECT_FALSE(c.Present());
  EXPECT_EQ(c.EmSetFlag, 12);
  EXPECT_EQ(c.SoundFlag, 4);
  EXPECT_EQ(c.Range(), 2500.0f);
  EXPECT_EQ(c.Aot, 7);
  EXPECT_EQ(c.Health, 100);
  p.CtrFlag = 0;
  p.Type = 9;  // not a behaviour: it stands
  EXPECT_EQ(NewCharacter(p).Range(), 4000.0f);
  EXPECT_EQ(NewCharacter(p).Behaviour(), CharacterBehaviour::Stand);

  // The same Id placed again replaces the first.
  RoomCharacters room;
  room.Place(NewCharacter(placement(3, CharacterBehaviour::Stand, 0, 0)));
  room.Place(NewCharacter(placement(4, CharacterBehaviour::Stand, 0, 0)));
  room.Place(c);
  ASSERT_EQ(room.List.size(), 2u);
  EXPECT_EQ(room.Find(3)->ModelType, 26);
  EXPECT_EQ(room.PresentCount(), 1u);
  EXPECT_EQ(room.Find(5), nullptr);
}

TEST(game_Character, DirectionsOnTheFloorPlan) {
  // 0 faces +X, 1024 faces -Z, 2048 faces -X, 3072 faces +Z.
  const struct {
    glm::vec3 to;
    float dir;
  } rows[] = {{{100, 0, 0}, 0}, {{0, 0, -100}, 1024}, {{-100, 0, 0}, 2048}, {{0, 0, 100}, 3072}, {{100, 0, -100}, 512}};
  for (const auto& r : rows) EXPECT_NEAR(DirectionTowards({0, 0, 0}, r.to), r.dir, 0.01f) << r.to.x << " " << r.to.z;
}

// A standing character turns to watch a player near it on its floor, back to where it faced
// when the player is far or on another floor; it never moves.
TEST(game_Character, StandingTurnsToWatchThePlayerNearIt) {
  const struct {
    glm::vec3 player;
    float seconds;
    float dir;
  } rows[] = {
      {{3000, 0, 0}, 1.0f, 0},           // a quarter turn takes 0.73 s at 1400 a second
      {{3000, 0, 0}, 0.25f, 674},        // on the way: 1024 - 350
      {{0, 0, 3000}, 2.0f, 3072},        // south: the short way round, through 2048
      {{8000, 0, 0}, 2.0f, 1024},        // too far: keeps its own direction
      {{3000, -1800, 0}, 2.0f, 1024},    // on the floor above
  };
  for (const auto& r : rows) {
    Scene s;
    s.player.Position = r.player;
    s.add(placement(0, CharacterBehaviour::Stand, 0, 0, 1024));
    s.run(r.seconds);
    EXPECT_NEAR(s.at(0).DirY, r.dir, 1.0f) << r.player.x << " " << r.player.y << " " << r.player.z;
    EXPECT_EQ(s.at(0).Position, glm::vec3(0.0f));
    EXPECT_EQ(s.at(0).Animation, kCharacterAnimIdle);
  }
}

// A follower walks towards the player it sees and stops 1400 short, never farther from where it
// was placed than its range; a player it does not see leaves it at home.
TEST(game_Character, FollowingStopsShortOfThePlayerAndWithinItsRange) {
  const struct {
    uint16_t range;
    glm::vec3 player;
    float toPlayer;  // where it ends: this far from the player
    float fromHome;  // and this far from where it was placed
    float tolerance;
  } rows[] = {
      {0, {5000, 0, 0}, 1400, 3600, 0.5f},
      {0, {-3000, 0, 0}, 1400, 1600, 20.0f},  // turns round first, walking the last of the turn
      {1000, {5000, 0, 0}, 4013, 987, 14.0f},  // stops at its range, within a step of 1000
      {0, {7000, 0, 0}, 7000, 0, 0.0f},        // beyond 6000 it does not see the player
      {0, {5000, -1800, 0}, 5000, 0, 0.0f},    // on the floor above
  };
  for (const auto& r : rows) {
    Scene s;
    s.player.Position = r.player;
    s.add(placement(0, CharacterBehaviour::Follow, 0, 0, 0, r.range));
    s.run(5.0);
    const Character& c = s.at(0);
    EXPECT_NEAR(flatDistance(c.Position, s.player.Position), r.toPlayer, r.tolerance) << r.range << " " << r.player.x;
    EXPECT_NEAR(flatDistance(c.Position, c.Home), r.fromHome, r.tolerance) << r.range << " " << r.player.x;
    EXPECT_LE(flatDistance(c.Position, c.Home), c.Range());
    EXPECT_EQ(c.Position.y, 0.0f);
  }
}

TEST(game_Character, FollowerGoesHomeWhenThePlayerLeaves) {
  Scene s;
  s.player.Position = {5000, 0, 0};
  s.add(placement(0, CharacterBehaviour::Follow, 0, 0, 1024));
  s.run(3.0);
  EXPECT_GT(s.at(0).Position.x, 3000.0f);
  EXPECT_EQ(s.at(0).Animation, kCharacterAnimIdle) << "arrived: standing";
  s.player.Position = {15000, 0, 0};  // out of sight
  s.run(1.0);
  EXPECT_EQ(s.at(0).Animation, kCharacterAnimWalk);
  s.run(5.0);
  EXPECT_NEAR(s.at(0).Position.x, 0.0f, 1.0f);
  EXPECT_NEAR(s.at(0).DirY, 1024.0f, 1.0f) << "faces as it was placed";
  EXPECT_EQ(s.at(0).Animation, kCharacterAnimIdle);
}

// A wandering character goes from point to point around its home, resting between them; it keeps
// to its floor, its range and the free floor, whatever stands around.
TEST(game_Character, WanderingVisitsPointsOnFreeFloorWithinItsRange) {
  const struct {
    const char* what;
    std::vector<CollisionEntity> extra;
  } rows[] = {
      {"open floor", {}},
      {"a pillar and a box in the way",
       {shapeAt(6, 700, -500, 1000, 1000), shapeAt(9, -1800, -300, 600, 600), shapeAt(0, -300, 900, 600, 400)}},
  };
  for (const auto& r : rows) {
    Scene s;
    s.room = squareRoom(2500);
    s.room.insert(s.room.end(), r.extra.begin(), r.extra.end());
    s.player.Position = {0, 0, 2200};
    s.add(placement(5, CharacterBehaviour::Wander, 0, 0, 0, 2000));
    std::vector<glm::vec3> rests;
    bool wasWalking = false;
    for (int f = 0; f < 60 * 40; ++f) {
      s.run(kFrame);
      const Character& c = s.at(5);
      ASSERT_FALSE(world::CheckCollision(s.room, c.Position).has_value()) << r.what << " frame " << f;
      ASSERT_LE(flatDistance(c.Position, c.Home), 2000.0f) << r.what;
      ASSERT_EQ(c.Position.y, 0.0f);
      ASSERT_GE(flatDistance(c.Position, s.player.Position), kCharacterPlayerBlockDistance);
      const bool walking = c.Activity == CharacterActivity::Walking;
      if (wasWalking && !walking) rests.push_back(c.Position);
      wasWalking = walking;
    }
    // Resting points are far apart: it really goes from one to another.
    ASSERT_GE(rests.size(), 4u) << r.what;
    for (size_t i = 1; i < rests.size(); ++i) EXPECT_GT(flatDistance(rests[i], rests[i - 1]), 400.0f) << r.what;
  }
}

// A hostile character comes within reach, swings, and every swing whose blow finds the player in
// front of it within reach counts a hit; a player that steps out of reach is missed.
TEST(game_Character, HostileCharacterApproachesAndEachLandedBlowIsAHit) {
  Scene s;
  s.player.Position = {3000, 0, 0};
  s.add(placement(2, CharacterBehaviour::Hostile, 0, 0));
  // (3000 - 1100) / 1600 = 1.19 s to come within reach, the blow 0.45 s into the swing.
  s.run(1.6);
  EXPECT_TRUE(s.hits.empty());
  EXPECT_EQ(s.at(2).Animation, kCharacterAnimAttack);
  EXPECT_LE(flatDistance(s.at(2).Position, s.player.Position), kCharacterAttackReach);
  s.run(0.1);
  EXPECT_EQ(s.hits, std::vector<int>{2});
  EXPECT_EQ(s.at(2).Hits, 1);
  EXPECT_EQ(s.chars.PlayerHits, 1);
  // A swing, a pause and the next swing: 1.7 s a blow.
  s.run(8.3);
  EXPECT_EQ(s.hits.size(), 5u);
  EXPECT_EQ(s.chars.PlayerHits, 5);

  // The player steps back while the next swing is on its way: no hit.
  Scene away;
  away.player.Position = {3000, 0, 0};
  away.add(placement(2, CharacterBehaviour::Hostile, 0, 0));
  away.run(1.3);
  ASSERT_EQ(away.at(2).Activity, CharacterActivity::Attacking);
  away.player.Position = {6000, 0, 0};
  away.run(0.5);
  EXPECT_TRUE(away.hits.empty());
  EXPECT_EQ(away.chars.PlayerHits, 0);
  // Sounds: it saw the player once, swung once, and stepped on its way.
  const auto count = [&](CharacterSound kind) {
    return std::count_if(away.sounds.begin(), away.sounds.end(), [&](const auto& p) { return p.second == kind; });
  };
  EXPECT_EQ(count(CharacterSound::SeesPlayer), 1);
  EXPECT_EQ(count(CharacterSound::Attack), 1);
  EXPECT_EQ(count(CharacterSound::Step), 2) << "1.19 s of walking, a step every 0.45 s";
}

TEST(game_Character, HitsWithoutAHookArePrinted) {
  RoomCharacters chars;
  chars.Place(NewCharacter(placement(6, CharacterBehaviour::Hostile, 0, 0)));
  const Player player = NewPlayer({1000, 0, 0});
  testing::internal::CaptureStdout();
  for (int f = 0; f < 30; ++f) UpdateCharacters(chars, {}, player, kFrame);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Character 6 hits the player\n");
}

// Walls, pillars and climbable boxes stop a character as walls stop the player; it finds its way
// round a pillar; ramps carry it up as they carry the player.
TEST(game_Character, CollidesWithTheRoomByThePlayersRules) {
  const struct {
    const char* what;
    CollisionEntity shape;
    bool passes;  // whether the follower, chasing a player at x 6000, gets past x 2000
  } rows[] = {
      {"wall across the room", shapeAt(0, 2000, -30000, 200, 60000), false},
      {"climbable box across the room", shapeAt(9, 2000, -30000, 200, 60000), false},
      {"pillar on the way", shapeAt(6, 1500, -500, 1000, 1000), true},
      {"short wall on the way", shapeAt(0, 2000, -700, 200, 1400), true},
      {"wall of the upper floor only", shapeAt(0, 2000, -30000, 200, 60000, 0b10), true},
  };
  for (const auto& r : rows) {
    Scene s;
    s.room = {r.shape};
    s.player.Position = {6000, 0, 0};
    s.add(placement(0, CharacterBehaviour::Follow, 0, 0, 0, 8000));
    for (int f = 0; f < 60 * 8; ++f) {
      s.run(kFrame);
      ASSERT_FALSE(world::CheckCollision(s.room, s.at(0).Position).has_value()) << r.what << " frame " << f;
      ASSERT_LT(s.at(0).Position.x, r.passes ? 6000.0f : 2000.0f) << r.what;
    }
    if (r.passes) {
      EXPECT_NEAR(flatDistance(s.at(0).Position, s.player.Position), 1400.0f, 1.0f) << r.what;
    }
    EXPECT_EQ(s.at(0).Position.y, 0.0f) << r.what;
  }

  // A ramp rising 600 over 2000 units along +X from x 1000: half way up the character stands at
  // Y -300, as the player would.
  CollisionEntity ramp = shapeAt(11, 1000, -1000, 2000, 2000);
  ramp.SlopeType = 0;
  ramp.RampBottom = 1000;
  ramp.SlopeHeight = -600;
  Scene s;
  s.room = {ramp};
  s.player.Position = {3400, 0, 0};
  s.add(placement(0, CharacterBehaviour::Follow, 0, 0));
  s.run(5.0);
  EXPECT_NEAR(s.at(0).Position.x, 2000.0f, 0.5f);
  EXPECT_NEAR(s.at(0).Position.y, -300.0f, 0.5f);
}

// The player and a character are in each other's way at 700 units, two characters at 800; the
// player's movement sees the characters as shapes in front of the room's.
TEST(game_Character, CharactersAndThePlayerBlockEachOther) {
  Scene s;
  s.player.Position = {0, 0, 0};
  s.add(placement(0, CharacterBehaviour::Stand, 3000, 0));
  s.add(placement(1, CharacterBehaviour::Stand, 1000, 0)).Status = kCharacterRemoved;
  s.add(placement(2, CharacterBehaviour::Stand, 3000, 0));
  s.chars.Find(2)->Position.y = -1800;  // upstairs

  const auto blockers = WithCharacterBlockers(s.room, s.chars, s.player.Position);
  ASSERT_EQ(blockers.size(), s.room.size() + 2) << "one per present character, the removed one left out";
  EXPECT_EQ(blockers[0].ScaIndex, -1);
  EXPECT_EQ(blockers[0].Shape, 7);
  EXPECT_EQ(blockers[1].ScaIndex, -3);
  EXPECT_TRUE(blockers[1].FloorCheck[1]);
  EXPECT_FALSE(blockers[1].FloorCheck[0]);

  // Walking east the player stops short of character 0: its step into the circle is refused.
  s.player.RotationAngle = 0;
  for (int f = 0; f < 60; ++f) {
    ApplyMovementInput(s.player, WithCharacterBlockers(s.room, s.chars, s.player.Position), {.Forward = true}, kFrame);
  }
  EXPECT_LT(s.player.Position.x, 2300.0f);
  EXPECT_GT(s.player.Position.x, 2300.0f - 4000.0f * kFrame);

  // A player standing inside a character's circle (a script put one of them there) walks out.
  Scene inside;
  inside.add(placement(0, CharacterBehaviour::Stand, 200, 0));
  EXPECT_TRUE(CharacterBlockers(inside.chars, inside.player.Position).empty());

  // Followers heading for the player through each other: neither comes closer than 800 to the
  // other or 700 to the player.
  Scene two;
  two.player.Position = {0, 0, 0};
  two.add(placement(0, CharacterBehaviour::Follow, 3000, 0));
  two.add(placement(1, CharacterBehaviour::Follow, 4000, 100));
  two.add(placement(2, CharacterBehaviour::Wander, 0, 900, 0, 1000));
  for (int f = 0; f < 60 * 6; ++f) {
    two.run(kFrame);
    ASSERT_GE(flatDistance(two.at(0).Position, two.at(1).Position), kCharacterCharacterBlockDistance);
    for (int id = 0; id < 3; ++id) ASSERT_GE(flatDistance(two.at(id).Position, two.player.Position), kCharacterPlayerBlockDistance);
  }
}

TEST(game_Character, RemovedCharactersStayPut) {
  Scene s;
  s.player.Position = {3000, 0, 0};
  s.add(placement(0, CharacterBehaviour::Follow, 0, 0)).Status = kCharacterGone;
  s.run(2.0);
  EXPECT_EQ(s.at(0).Position, glm::vec3(0.0f));
  EXPECT_TRUE(s.sounds.empty());
}

// The same placements and frame times give the same walk, frame for frame, whatever the frames.
TEST(game_Character, MovementDependsOnlyOnTheFrameTimes) {
  auto walk = [](const std::vector<double>& frames) {
    Scene s;
    s.room = squareRoom(4000);
    s.room.push_back(shapeAt(6, 500, -400, 800, 800));
    s.player.Position = {3000, 0, 300};
    s.add(placement(0, CharacterBehaviour::Wander, -1000, 0, 0, 2500));
    s.add(placement(1, CharacterBehaviour::Hostile, -2000, 1000));
    std::vector<glm::vec3> trace;
    for (int k = 0; k < 600; ++k) {
      s.run(frames[static_cast<size_t>(k) % frames.size()], frames[static_cast<size_t>(k) % frames.size()]);
      trace.push_back(s.at(0).Position);
      trace.push_back(s.at(1).Position);
    }
    return trace;
  };
  const std::vector<double> uneven = {0.016, 0.021, 0.009, 0.033};
  EXPECT_EQ(walk(uneven), walk(uneven));
  EXPECT_NE(walk(uneven), walk({1.0 / 60.0}));
}

TEST(game_Character, SoundProgramsFromSoundFlag) {
  fileio::ScriptInstrSceEmSet p = placement(0, CharacterBehaviour::Stand, 0, 0);
  const struct {
    uint8_t flag;
    CharacterSound sound;
    std::optional<int> program;
  } rows[] = {{0, CharacterSound::SeesPlayer, std::nullopt}, {0, CharacterSound::Attack, std::nullopt},
              {3, CharacterSound::SeesPlayer, 2},            {3, CharacterSound::Attack, 3},
              {3, CharacterSound::Step, std::nullopt}};
  for (const auto& r : rows) {
    p.SoundFlag = r.flag;
    EXPECT_EQ(CharacterSoundProgram(NewCharacter(p), r.sound), r.program) << int(r.flag);
  }
}

TEST(game_CharacterModels, OneFilePerModelTypeWarnedAboutOnce) {
  EXPECT_EQ(fileio::datatree::CharacterModelFile(1), "data/Common/Em/EM001.PLD");
  EXPECT_EQ(fileio::datatree::CharacterModelFile(26), "data/Common/Em/EM01a.PLD");
  EXPECT_EQ(fileio::datatree::CharacterModelFile(255), "data/Common/Em/EM0ff.PLD");

  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("dh_charmodels_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data/Common/Em");
  std::ofstream(root / "data/Common/Em/EM002.PLD", std::ios::binary) << "not a model";
  const fileio::DataTree data{root};

  const auto missing = LoadCharacterModel(data, 1);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().Describe().find((root / "data/Common/Em/EM001.PLD").string()), std::string::npos)
      << missing.error().Describe();
  const auto damaged = LoadCharacterModel(data, 2);
  ASSERT_FALSE(damaged.ok());
  EXPECT_NE(damaged.error().Describe().find("EM002.PLD"), std::string::npos) << damaged.error().Describe();

  CharacterModels models(data);
  testing::internal::CaptureStderr();
  EXPECT_EQ(models.Get(1), nullptr);
  EXPECT_FALSE(models.Available(1));
  EXPECT_EQ(models.Get(2), nullptr);
  const std::string warned = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 2) << warned;
  EXPECT_NE(warned.find("Warning: character model 1 cannot be shown"), std::string::npos) << warned;
  EXPECT_NE(warned.find("EM001.PLD"), std::string::npos) << warned;
  fs::remove_all(root);
}

}  // namespace chartest
}  // namespace dh::game
