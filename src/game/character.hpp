#pragma once
// The people and creatures of a room besides the player: who stands where (placed by the init
// script's SceEmSet), what each one does every frame (stand and watch, wander, follow, attack),
// how they move against the room's shapes and the player, and which model each one wears.
//
// Everything here runs on the frame times it is given and on the character's own numbers: the
// same placements and the same sequence of frame times move every character the same way.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "base/result.hpp"
#include "fileio/datatree.hpp"
#include "fileio/rdt_sca.hpp"
#include "fileio/scd_instructions.hpp"

namespace dh::fileio {
struct PLDOutput;
struct ScriptFunction;
}  // namespace dh::fileio

namespace dh::game {

struct Player;
struct GameDef;

// What a character does, chosen by the author with the placement's Type.
enum class CharacterBehaviour : uint8_t {
  Stand = 0,    // idles where it stands; turns to watch the player who comes near
  Wander = 1,   // walks between points of its floor around where it was placed
  Follow = 2,   // walks towards the player it sees and stops a little way off
  Hostile = 3,  // walks up to the player it sees, attacks, and each blow that lands is a hit
};

// The placement's Status and the status scripts read and set: whether the character is there.
inline constexpr int kCharacterPresent = 0;  // drawn, moving and in the way
inline constexpr int kCharacterRemoved = 1;  // out of the room until the room is loaded again
inline constexpr int kCharacterGone = 2;     // removed, and remembered: not placed again

// The bit array that remembers characters gone for good: bit EmSetFlag (1-127) of it is set when
// a character with that EmSetFlag goes, and a placement whose bit is set places nobody. An
// EmSetFlag of 0 or below remembers nothing.
inline constexpr int64_t kGoneCharactersBitArray = 9;

// Animation numbers of a character model's animation set (EDD order).
inline constexpr int kCharacterAnimIdle = 0;
inline constexpr int kCharacterAnimWalk = 1;
inline constexpr int kCharacterAnimAttack = 2;
inline constexpr int kCharacterAnimHurt = 3;
inline constexpr int kCharacterAnimFall = 4;

// Directions are in 1/4096 of a turn, as in the scripts; 0 faces +X and 1024 faces -Z (the
// player's 90 degrees).
inline constexpr float kCharacterTurn = 4096.0f;
inline constexpr float kCharacterWalkSpeed = 1600.0f;   // world units per second
inline constexpr float kCharacterTurnSpeed = 1400.0f;   // 1/4096 turns per second (about 120 degrees)
// Centre distances under which two bodies are in each other's way.
inline constexpr float kCharacterPlayerBlockDistance = 700.0f;
inline constexpr float kCharacterCharacterBlockDistance = 800.0f;
// A character sees the player within this distance on its own floor.
inline constexpr float kCharacterWatchDistance = 4500.0f;  // standing characters turn to watch
inline constexpr float kCharacterNoticeDistance = 6000.0f;  // followers and hostile ones come
inline constexpr float kCharacterFollowStop = 1400.0f;      // followers stop this far off
inline constexpr float kCharacterAttackReach = 1100.0f;     // hostile ones strike from here
// How far from where it was placed a character may walk when its CtrFlag says nothing.
inline constexpr float kCharacterDefaultRange = 4000.0f;
// An attack: the blow lands this far in, the swing ends, then the character gathers itself.
inline constexpr double kCharacterAttackHitSeconds = 0.45;
inline constexpr double kCharacterAttackSeconds = 0.9;
inline constexpr double kCharacterAttackRecoverSeconds = 0.8;
// A wandering character rests this long at each point; a walk blocked this long gives up.
inline constexpr double kCharacterWanderRestSeconds = 2.0;
inline constexpr double kCharacterBlockedSeconds = 1.0;
// One foot down every this many seconds of walking.
inline constexpr double kCharacterStepSeconds = 0.45;
inline constexpr int kCharacterHealth = 100;

// What a character is busy with (the behaviour decides when it changes).
enum class CharacterActivity : uint8_t {
  Idle,       // standing, playing its idle animation
  Walking,    // on its way somewhere
  Attacking,  // swinging at the player
  Recovering, // after a swing
};

struct Character {
  // From the placement.
  int Id = 0;
  int ModelType = 0;
  glm::vec3 Position{0.0f};  // feet, world units
  float DirY = 0.0f;         // facing, 1/4096 turns in [0, 4096)
  int Floor = 0;             // floor number of Position
  int Motion = kCharacterAnimIdle;  // the animation it plays standing
  uint8_t Type = 0;          // CharacterBehaviour
  int Status = kCharacterPresent;
  int EmSetFlag = 0;   // bit of kGoneCharactersBitArray that remembers it gone; <= 0: none
  int SoundFlag = 0;   // 0 silent; n: its sounds are programs n - 1 (sees the player) and n (attacks)
                       // of the room's character sound bank
  int CtrFlag = 0;     // how far it may walk from where it was placed, world units; 0: the default
  int Aot = 0;         // kept as written
  int Health = kCharacterHealth;

  // Where it was placed (scripts that move or turn it move this too): it walks back here.
  glm::vec3 Home{0.0f};
  float HomeDirY = 0.0f;

  // What it is doing, and since when.
  int Animation = kCharacterAnimIdle;  // the animation shown now
  CharacterActivity Activity = CharacterActivity::Idle;
  double ActivitySeconds = 0.0;
  double BlockedSeconds = 0.0;
  double StepSeconds = 0.0;
  bool SeesPlayer = false;
  bool Struck = false;  // this swing's blow has been dealt
  int WanderPoint = 0;  // the next of the eight points around Home it walks to
  int DetourSide = 1;   // which way it went round the last obstacle: 1 left, -1 right
  glm::vec3 Target{0.0f};
  int64_t Hits = 0;  // blows that landed on the player

  CharacterBehaviour Behaviour() const;
  bool Present() const { return Status == kCharacterPresent; }
  // How far it may go from Home.
  float Range() const;
  // The facing in the player's degrees (0 faces +X, 90 faces -Z), for drawing.
  float FacingDegrees() const;
};

// A character as the placement describes it: at its position, facing DirY, standing.
Character NewCharacter(const fileio::ScriptInstrSceEmSet& placement);

// Where a script puts or turns a character: it stays there, so that is its home from now on.
void MoveCharacter(Character& character, glm::vec3 position);
void TurnCharacter(Character& character, float dirY);

// The characters of the current room.
struct RoomCharacters {
  std::vector<Character> List;
  // Blows of every hostile character that landed on the player since the room was loaded.
  int64_t PlayerHits = 0;
  // Places the character, replacing one with the same Id.
  void Place(const Character& character);
  Character* Find(int id);
  const Character* Find(int id) const;
  // Empties the room (a new room is loaded).
  void Clear();
  // Characters present (drawn, moving, in the way).
  size_t PresentCount() const;
};

// The sounds a character makes, for the program to play where the character is: footsteps (by
// the floor under its feet, like the player's), and from the room's character sound bank what
// SoundFlag names.
enum class CharacterSound : uint8_t {
  Step,
  SeesPlayer,
  Attack,
};

// The program of the room's character sound bank that the sound plays, or none (steps play from
// the floor's program of the room's own bank; a SoundFlag of 0 is silent).
std::optional<int> CharacterSoundProgram(const Character& character, CharacterSound sound);

// What the characters tell the game while they move. Every hook may be empty.
struct CharacterHooks {
  // A hostile character's blow reached the player (Hits and PlayerHits already counted).
  std::function<void(const Character&)> HitPlayer;
  std::function<void(const Character&, CharacterSound)> Sound;
};

// One frame of every present character of the room, in list order: behaviour, turning, walking
// with collision against the room's shapes (walls block, ramps carry it up and down as they do
// the player, climbable boxes block), the player and the other characters. A character never
// walks farther than its Range from Home. Without a hook for hits, each hit prints
// "Character N hits the player" on standard output.
void UpdateCharacters(RoomCharacters& characters, const std::vector<fileio::CollisionEntity>& room,
                      const Player& player, double frameSeconds, const CharacterHooks& hooks = {});
// The same on the game's current room and player (nothing before a room or a player exists).
void UpdateCharacters(GameDef& game, double frameSeconds, const CharacterHooks& hooks = {});

// The characters as shapes in the player's way: one ellipse (a circle of radius
// kCharacterPlayerBlockDistance) per present character, on its floor, ScaIndex -1 - Id. A
// character the player already stands inside is left out, so that the player can walk free.
std::vector<fileio::CollisionEntity> CharacterBlockers(const RoomCharacters& characters, glm::vec3 playerPosition);
// The room's shapes with the characters' blockers in front of them, for the player's movement:
//   ApplyMovementInput(player, WithCharacterBlockers(room, characters, player.Position), ...)
std::vector<fileio::CollisionEntity> WithCharacterBlockers(const std::vector<fileio::CollisionEntity>& room,
                                                           const RoomCharacters& characters,
                                                           glm::vec3 playerPosition);

// The SceEmSet records of a script (the init script's placements), in program order.
std::vector<fileio::ScriptInstrSceEmSet> CharacterPlacements(const fileio::ScriptFunction& script);

// The angle from one point to another on the floor plan, in 1/4096 turns [0, 4096).
float DirectionTowards(glm::vec3 from, glm::vec3 to);

// Character models: one model file per ModelType in the data tree
// (fileio::datatree::CharacterModelFile).
// Reads the model of that type; the error names the file.
base::Result<std::shared_ptr<const fileio::PLDOutput>> LoadCharacterModel(const fileio::DataTree& data, int modelType);

// The models of the run, each read once when first asked for. A model that cannot be read gives
// one warning naming the file (on standard error) and is not asked for again.
class CharacterModels {
 public:
  explicit CharacterModels(fileio::DataTree data) : data_(std::move(data)) {}
  // The model, or null when it cannot be read.
  std::shared_ptr<const fileio::PLDOutput> Get(int modelType);
  bool Available(int modelType) { return Get(modelType) != nullptr; }

 private:
  fileio::DataTree data_;
  std::map<int, std::shared_ptr<const fileio::PLDOutput>> loaded_;
  std::set<int> failed_;
};

}  // namespace dh::game
