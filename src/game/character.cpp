#include "game/character.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt_scd.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "geometry/floor.hpp"
#include "world/collision.hpp"

namespace dh::game {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A walk ends this close to its goal: the last step lands a hair off it, and from there the way
// to the goal could point anywhere.
constexpr float kArrivedDistance = 1.0f;
// Wander points lie at this share of the range from Home, and keep this much free floor around
// them so that the character does not brush the walls it walks to.
constexpr float kWanderRadiusShare = 0.6f;
constexpr float kWanderClearance = 300.0f;
constexpr int kWanderPoints = 8;
// Facing more than this far from where it wants to go, a character turns on the spot first.
constexpr float kTurnBeforeWalking = 512.0f;  // 45 degrees
// A hostile character swings when it faces the player this closely, and its blow lands on a
// player this far around it.
constexpr float kAttackAim = 256.0f;     // 22.5 degrees
constexpr float kAttackCover = 683.0f;   // 60 degrees
constexpr float kAttackReachSlack = 200.0f;
// Headings tried when the straight way is blocked: 30 to 150 degrees off the way to the goal,
// first on the side the last detour took (so that a character keeps going round an obstacle the
// way it started), then on the other.
constexpr float kDetours[] = {341.0f, 683.0f, 1024.0f, 1365.0f, 1707.0f};

float wrapTurn(float d) {
  float w = std::fmod(d, kCharacterTurn);
  if (w < 0.0f) w += kCharacterTurn;
  // fmod of a value just below 0 can round up to a whole turn.
  return w >= kCharacterTurn ? 0.0f : w;
}

// The signed smallest turn from `from` to `to`, in (-2048, 2048].
float turnBetween(float from, float to) {
  float d = wrapTurn(to - from);
  if (d > kCharacterTurn / 2) d -= kCharacterTurn;
  return d;
}

glm::vec3 headingVector(float dirY) {
  // In double, narrowed: the result does not depend on the C library's float sine and cosine.
  const double a = static_cast<double>(dirY) * kTwoPi / static_cast<double>(kCharacterTurn);
  return {static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(-std::sin(a))};
}

float planeDistance(glm::vec3 a, glm::vec3 b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dz = static_cast<double>(a.z) - b.z;
  return static_cast<float>(std::sqrt(dx * dx + dz * dz));
}

bool sameFloor(glm::vec3 a, glm::vec3 b) { return geometry::FloorNumber(a.y) == geometry::FloorNumber(b.y); }

void turnTowards(Character& c, float target, double seconds) {
  const float d = turnBetween(c.DirY, target);
  const float most = kCharacterTurnSpeed * static_cast<float>(seconds);
  if (std::fabs(d) <= most) {
    c.DirY = wrapTurn(target);
  } else {
    c.DirY = wrapTurn(c.DirY + (d > 0 ? most : -most));
  }
}

// What one frame of one character works with.
struct Frame {
  RoomCharacters& all;
  const std::vector<fileio::CollisionEntity>& room;
  const Player& player;
  double seconds;
  const CharacterHooks& hooks;

  void sound(const Character& c, CharacterSound s) const {
    if (hooks.Sound) hooks.Sound(c, s);
  }
};

// Whether a body moving from `from` to `to` runs into one standing at `other`: it ends up closer
// than `distance` and closer than it was (one already too close may always step away).
bool runsInto(glm::vec3 from, glm::vec3 to, glm::vec3 other, float distance) {
  const float after = planeDistance(to, other);
  return after < distance && after < planeDistance(from, other);
}

enum class Step { Free, Obstacle, OutOfRange };

// Whether a step of `distance` along `heading` is free, and where it takes the character: the
// room's shapes by the player's rules (ramps carry, everything else stops, climbable boxes
// included), its range around Home, the player and the other present characters.
Step stepAlong(const Character& c, float heading, float distance, const Frame& f, glm::vec3& next) {
  next = c.Position + headingVector(heading) * distance;
  if (const auto hit = world::CheckCollision(f.room, next)) {
    if (!world::CheckRamp(*hit)) return Step::Obstacle;
    next = PositionOnRamp(*hit, next);
  }
  const float fromHome = planeDistance(next, c.Home);
  if (fromHome > c.Range() && fromHome > planeDistance(c.Position, c.Home)) return Step::OutOfRange;
  if (sameFloor(next, f.player.Position) &&
      runsInto(c.Position, next, f.player.Position, kCharacterPlayerBlockDistance)) {
    return Step::Obstacle;
  }
  for (const Character& other : f.all.List) {
    if (other.Id == c.Id || !other.Present() || !sameFloor(next, other.Position)) continue;
    if (runsInto(c.Position, next, other.Position, kCharacterCharacterBlockDistance)) return Step::Obstacle;
  }
  return Step::Free;
}

void moveTo(Character& c, glm::vec3 next, const Frame& f) {
  c.Position = next;
  c.StepSeconds += f.seconds;
  if (c.StepSeconds >= kCharacterStepSeconds) {
    c.StepSeconds -= kCharacterStepSeconds;
    f.sound(c, CharacterSound::Step);
  }
}

enum class Walk { Moved, Turning, Blocked, Arrived };

// One frame of walking towards `goal`, stopping `stopAt` short of it: turns towards it, on the
// spot while facing far off, and steps along its facing, else along the first free detour.
Walk walkTowards(Character& c, glm::vec3 goal, float stopAt, const Frame& f) {
  const float left = planeDistance(c.Position, goal) - stopAt;
  if (left <= kArrivedDistance) return Walk::Arrived;
  const float desired = DirectionTowards(c.Position, goal);
  turnTowards(c, desired, f.seconds);
  c.Animation = kCharacterAnimWalk;
  c.Activity = CharacterActivity::Walking;
  if (std::fabs(turnBetween(c.DirY, desired)) > kTurnBeforeWalking) return Walk::Turning;
  const float distance = std::min(kCharacterWalkSpeed * static_cast<float>(f.seconds), left);
  glm::vec3 next;
  const Step straight = stepAlong(c, c.DirY, distance, f, next);
  if (straight == Step::Free) {
    moveTo(c, next, f);
    return Walk::Moved;
  }
  // At the edge of its range it stops: going round would only creep along the edge.
  if (straight == Step::OutOfRange) return Walk::Blocked;
  for (int side : {c.DetourSide, -c.DetourSide}) {
    for (float detour : kDetours) {
      if (stepAlong(c, wrapTurn(desired + static_cast<float>(side) * detour), distance, f, next) == Step::Free) {
        c.DetourSide = side;
        moveTo(c, next, f);
        return Walk::Moved;
      }
    }
  }
  return Walk::Blocked;
}

void standStill(Character& c) {
  c.Activity = CharacterActivity::Idle;
  c.Animation = c.Motion;
  c.StepSeconds = 0.0;
}

// Whether the character sees the player: on its floor, within `distance`.
bool sees(const Character& c, const Player& p, float distance) {
  return sameFloor(c.Position, p.Position) && planeDistance(c.Position, p.Position) <= distance;
}

void noticePlayer(Character& c, bool now, const Frame& f) {
  if (now && !c.SeesPlayer) f.sound(c, CharacterSound::SeesPlayer);
  c.SeesPlayer = now;
}

// Back to where it was placed, then facing as it was placed.
void goHome(Character& c, const Frame& f) {
  const Walk w = walkTowards(c, c.Home, 0.0f, f);
  if (w == Walk::Moved || w == Walk::Turning) return;
  standStill(c);
  if (w == Walk::Arrived) turnTowards(c, c.HomeDirY, f.seconds);
}

void updateStanding(Character& c, const Frame& f) {
  const bool near = sees(c, f.player, kCharacterWatchDistance);
  noticePlayer(c, near, f);
  standStill(c);
  turnTowards(c, near ? DirectionTowards(c.Position, f.player.Position) : c.HomeDirY, f.seconds);
}

// The first of the points around Home, in the character's own order, with free floor around it.
std::optional<glm::vec3> nextWanderPoint(Character& c, const Frame& f) {
  const float radius = c.Range() * kWanderRadiusShare;
  auto free = [&](glm::vec3 p) {
    const auto hit = world::CheckCollision(f.room, p);
    return !hit || world::CheckRamp(*hit);
  };
  for (int tries = 0; tries < kWanderPoints; ++tries) {
    const int k = c.WanderPoint;
    // Three points on each time: every point is visited once in eight.
    c.WanderPoint = (c.WanderPoint + 3) % kWanderPoints;
    const glm::vec3 p = c.Home + headingVector(static_cast<float>(k) * (kCharacterTurn / kWanderPoints)) * radius;
    const glm::vec3 around[] = {p,
                                p + glm::vec3(kWanderClearance, 0, 0),
                                p - glm::vec3(kWanderClearance, 0, 0),
                                p + glm::vec3(0, 0, kWanderClearance),
                                p - glm::vec3(0, 0, kWanderClearance)};
    if (std::all_of(std::begin(around), std::end(around), free)) return p;
  }
  return std::nullopt;
}

void updateWandering(Character& c, const Frame& f) {
  noticePlayer(c, false, f);
  if (c.Activity == CharacterActivity::Walking) {
    const Walk w = walkTowards(c, c.Target, 0.0f, f);
    if (w == Walk::Moved || w == Walk::Turning) {
      c.BlockedSeconds = 0.0;
      return;
    }
    if (w == Walk::Blocked) {
      c.BlockedSeconds += f.seconds;
      if (c.BlockedSeconds < kCharacterBlockedSeconds) return;
    }
    // Arrived, or given up: rest, a blocked walk only briefly.
    standStill(c);
    c.ActivitySeconds = w == Walk::Arrived ? 0.0 : kCharacterWanderRestSeconds - 0.5;
    return;
  }
  standStill(c);
  c.ActivitySeconds += f.seconds;
  if (c.ActivitySeconds < kCharacterWanderRestSeconds) return;
  c.ActivitySeconds = 0.0;
  if (const auto target = nextWanderPoint(c, f)) {
    c.Target = *target;
    c.BlockedSeconds = 0.0;
    c.Activity = CharacterActivity::Walking;
  }
}

void updateFollowing(Character& c, const Frame& f) {
  const bool seen = sees(c, f.player, kCharacterNoticeDistance);
  noticePlayer(c, seen, f);
  if (!seen) {
    goHome(c, f);
    return;
  }
  const Walk w = walkTowards(c, f.player.Position, kCharacterFollowStop, f);
  if (w == Walk::Moved || w == Walk::Turning) return;
  // Close enough, or as far as it may go: it stays and watches.
  standStill(c);
  turnTowards(c, DirectionTowards(c.Position, f.player.Position), f.seconds);
}

// The blow of a swing: it lands on a player on the character's floor, within reach and in front.
bool blowLands(const Character& c, const Player& p) {
  if (!sameFloor(c.Position, p.Position)) return false;
  if (planeDistance(c.Position, p.Position) > kCharacterAttackReach + kAttackReachSlack) return false;
  return std::fabs(turnBetween(c.DirY, DirectionTowards(c.Position, p.Position))) <= kAttackCover;
}

void updateHostile(Character& c, const Frame& f) {
  switch (c.Activity) {
    case CharacterActivity::Attacking:
      c.ActivitySeconds += f.seconds;
      c.Animation = kCharacterAnimAttack;
      if (!c.Struck && c.ActivitySeconds >= kCharacterAttackHitSeconds) {
        c.Struck = true;
        if (blowLands(c, f.player)) {
          ++c.Hits;
          ++f.all.PlayerHits;
          if (f.hooks.HitPlayer) {
            f.hooks.HitPlayer(c);
          } else {
            base::Printf(base::Channel::Room, base::Level::Info, "Character {} hits the player", c.Id);
          }
        }
      }
      if (c.ActivitySeconds >= kCharacterAttackSeconds) {
        c.Activity = CharacterActivity::Recovering;
        c.ActivitySeconds = 0.0;
        c.Animation = c.Motion;
      }
      return;
    case CharacterActivity::Recovering:
      c.ActivitySeconds += f.seconds;
      c.Animation = c.Motion;
      if (sees(c, f.player, kCharacterNoticeDistance)) {
        turnTowards(c, DirectionTowards(c.Position, f.player.Position), f.seconds);
      }
      if (c.ActivitySeconds >= kCharacterAttackRecoverSeconds) standStill(c);
      return;
    default:
      break;
  }
  const bool seen = sees(c, f.player, kCharacterNoticeDistance);
  noticePlayer(c, seen, f);
  if (!seen) {
    goHome(c, f);
    return;
  }
  const float toPlayer = DirectionTowards(c.Position, f.player.Position);
  if (planeDistance(c.Position, f.player.Position) <= kCharacterAttackReach) {
    standStill(c);
    turnTowards(c, toPlayer, f.seconds);
    if (std::fabs(turnBetween(c.DirY, toPlayer)) <= kAttackAim) {
      c.Activity = CharacterActivity::Attacking;
      c.ActivitySeconds = 0.0;
      c.Struck = false;
      c.Animation = kCharacterAnimAttack;
      f.sound(c, CharacterSound::Attack);
    }
    return;
  }
  const Walk w = walkTowards(c, f.player.Position, kCharacterAttackReach - 100.0f, f);
  if (w == Walk::Moved || w == Walk::Turning) return;
  standStill(c);
  turnTowards(c, toPlayer, f.seconds);
}

}  // namespace

CharacterBehaviour Character::Behaviour() const {
  return Type <= static_cast<uint8_t>(CharacterBehaviour::Hostile) ? static_cast<CharacterBehaviour>(Type)
                                                                  : CharacterBehaviour::Stand;
}

float Character::Range() const { return CtrFlag > 0 ? static_cast<float>(CtrFlag) : kCharacterDefaultRange; }

float Character::FacingDegrees() const { return DirY * (360.0f / kCharacterTurn); }

Character NewCharacter(const fileio::ScriptInstrSceEmSet& p) {
  Character c;
  c.Id = p.Id;
  c.ModelType = p.ModelType;
  c.Position = glm::vec3(static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z));
  c.DirY = wrapTurn(static_cast<float>(p.DirY));
  c.Floor = geometry::FloorNumber(c.Position.y);
  c.Motion = p.Motion;
  c.Type = p.Type;
  c.Status = p.Status;
  c.EmSetFlag = p.EmSetFlag;
  c.SoundFlag = p.SoundFlag;
  c.CtrFlag = p.CtrFlag;
  c.Aot = p.Aot;
  c.Home = c.Position;
  c.HomeDirY = c.DirY;
  c.Animation = c.Motion;
  c.WanderPoint = c.Id % kWanderPoints;
  return c;
}

void MoveCharacter(Character& c, glm::vec3 position) {
  c.Position = position;
  c.Home = position;
  c.Floor = geometry::FloorNumber(position.y);
}

void TurnCharacter(Character& c, float dirY) {
  c.DirY = wrapTurn(dirY);
  c.HomeDirY = c.DirY;
}

void RoomCharacters::Place(const Character& character) {
  if (Character* same = Find(character.Id)) {
    *same = character;
  } else {
    List.push_back(character);
  }
}

Character* RoomCharacters::Find(int id) {
  for (Character& c : List) {
    if (c.Id == id) return &c;
  }
  return nullptr;
}

const Character* RoomCharacters::Find(int id) const {
  for (const Character& c : List) {
    if (c.Id == id) return &c;
  }
  return nullptr;
}

void RoomCharacters::Clear() {
  List.clear();
  PlayerHits = 0;
}

size_t RoomCharacters::PresentCount() const {
  return static_cast<size_t>(std::count_if(List.begin(), List.end(), [](const Character& c) { return c.Present(); }));
}

std::optional<int> CharacterSoundProgram(const Character& c, CharacterSound sound) {
  if (c.SoundFlag <= 0) return std::nullopt;
  switch (sound) {
    case CharacterSound::SeesPlayer: return c.SoundFlag - 1;
    case CharacterSound::Attack: return c.SoundFlag;
    default: return std::nullopt;
  }
}

float DirectionTowards(glm::vec3 from, glm::vec3 to) {
  const double dx = static_cast<double>(to.x) - from.x;
  const double dz = static_cast<double>(to.z) - from.z;
  if (dx == 0.0 && dz == 0.0) return 0.0f;
  return wrapTurn(static_cast<float>(std::atan2(-dz, dx) * static_cast<double>(kCharacterTurn) / kTwoPi));
}

void UpdateCharacters(RoomCharacters& characters, const std::vector<fileio::CollisionEntity>& room,
                      const Player& player, double frameSeconds, const CharacterHooks& hooks) {
  const Frame f{characters, room, player, frameSeconds, hooks};
  // By index: a hook may look at the list, but nothing here adds to it.
  for (size_t i = 0; i < characters.List.size(); ++i) {
    Character& c = characters.List[i];
    if (!c.Present()) continue;
    switch (c.Behaviour()) {
      case CharacterBehaviour::Stand: updateStanding(c, f); break;
      case CharacterBehaviour::Wander: updateWandering(c, f); break;
      case CharacterBehaviour::Follow: updateFollowing(c, f); break;
      case CharacterBehaviour::Hostile: updateHostile(c, f); break;
    }
    c.Floor = geometry::FloorNumber(c.Position.y);
  }
}

void UpdateCharacters(GameDef& game, double frameSeconds, const CharacterHooks& hooks) {
  if (!game.Player || !game.GameWorld || !game.GameWorld->GameRoom) return;
  UpdateCharacters(game.Characters, game.GameWorld->GameRoom->CollisionEntities, *game.Player, frameSeconds, hooks);
}

std::vector<fileio::CollisionEntity> CharacterBlockers(const RoomCharacters& characters, glm::vec3 playerPosition) {
  std::vector<fileio::CollisionEntity> out;
  const int playerFloor = geometry::FloorNumber(playerPosition.y);
  const int size = static_cast<int>(2 * kCharacterPlayerBlockDistance);
  for (const Character& c : characters.List) {
    if (!c.Present()) continue;
    const int floor = geometry::FloorNumber(c.Position.y);
    if (floor < 0 || floor >= 32) continue;
    fileio::CollisionEntity e;
    e.ScaIndex = -1 - c.Id;
    e.Shape = world::kShapeEllipseX;
    e.X = static_cast<int>(std::lround(c.Position.x)) - size / 2;
    e.Z = static_cast<int>(std::lround(c.Position.z)) - size / 2;
    e.Width = size;
    e.Density = size;
    e.FloorCheck[static_cast<size_t>(floor)] = true;
    if (floor == playerFloor && world::IsPointInEntity(e, playerPosition)) continue;
    out.push_back(e);
  }
  return out;
}

std::vector<fileio::CollisionEntity> WithCharacterBlockers(const std::vector<fileio::CollisionEntity>& room,
                                                           const RoomCharacters& characters,
                                                           glm::vec3 playerPosition) {
  // In front: a character standing on a ramp stops the player before the ramp carries it on.
  std::vector<fileio::CollisionEntity> out = CharacterBlockers(characters, playerPosition);
  out.insert(out.end(), room.begin(), room.end());
  return out;
}

std::vector<fileio::ScriptInstrSceEmSet> CharacterPlacements(const fileio::ScriptFunction& script) {
  std::vector<fileio::ScriptInstrSceEmSet> out;
  script.Instructions.ForEach([&](int64_t, std::span<const uint8_t> bytes) {
    fileio::ScriptInstrSceEmSet rec;
    if (bytes[0] == fileio::OP_SCE_EM_SET && fileio::DecodeScriptInstruction(bytes, rec)) out.push_back(rec);
  });
  return out;
}

base::Result<std::shared_ptr<const fileio::PLDOutput>> LoadCharacterModel(const fileio::DataTree& data, int modelType) {
  auto model = fileio::LoadPLDFile(data.Path(fileio::datatree::CharacterModelFile(modelType)));
  if (!model) return model.error();
  return std::shared_ptr<const fileio::PLDOutput>(std::make_shared<fileio::PLDOutput>(std::move(*model)));
}

std::shared_ptr<const fileio::PLDOutput> CharacterModels::Get(int modelType) {
  if (const auto it = loaded_.find(modelType); it != loaded_.end()) return it->second;
  if (failed_.count(modelType) != 0) return nullptr;
  auto model = LoadCharacterModel(data_, modelType);
  if (!model) {
    failed_.insert(modelType);
    base::Warnf(base::Channel::Files, "character model {} cannot be shown, its characters are left out: {}", modelType,
                model.error().Describe());
    return nullptr;
  }
  loaded_[modelType] = *model;
  return *model;
}

}  // namespace dh::game
