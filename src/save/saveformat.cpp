/*
 * Turns a SaveGame into the bytes of a save file and back. Encoding lays the content out with one
 * Writer, then wraps it in magic, version, length and checksum with a second. Decoding works
 * inward: the envelope first, then a Reader walks the content in the order it was written, then
 * CheckSaveGame tests the values. The Reader carries its position and its first failure from one
 * read to the next, so encodeContentV1 and decodeContentV1 must keep the same fields in the same
 * order and widths.
 */
#include "save/saveformat.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "save/crc32.hpp"

namespace dh::save {

// Content of format version 1, in order (i64/u32/u16 little-endian, f32/f64 IEEE little-endian):
//   i64 StageId, i64 RoomId, i64 CameraId
//   f32 PositionX, f32 PositionY, f32 PositionZ, f32 Angle, i64 Floor
//   u32 bit array count, each: i64 array id, u32 bit count, each: i64 bit number, i64 value
//   u32 variable count, each: i64 id, i64 value
//   u32 inventory slot count (11), each: i64 Id, i64 Num, i64 Size
//   f64 PlayTimeSeconds, i64 SavedAtUnixSeconds
//   u32 length + bytes DataTreeId, u32 length + bytes RoomLabel
//   u16 thumbnail width, u16 height (0 x 0 or 160 x 120), width * height u16 pixels

namespace {

constexpr size_t kHeaderSize = 8 + 4 + 4;
constexpr size_t kTrailerSize = 4;
// Text fields are short labels; anything longer is not something this code wrote.
constexpr uint32_t kMaxTextLength = 4096;

// Appends numbers low byte first, whatever the machine's own order: U16(160) gives a0 00. Floats
// go in as their bit patterns, so they come back exactly.
class Writer {
 public:
  void U16(uint16_t v) { Le(v, 2); }
  void U32(uint32_t v) { Le(v, 4); }
  void I64(int64_t v) { Le(static_cast<uint64_t>(v), 8); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void F64(double v) { Le(std::bit_cast<uint64_t>(v), 8); }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> out;

 private:
  void Le(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

// A bounded little-endian reader: every read and every count is checked against what is left,
// and the first failure sticks with the offset where it happened.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : b_(bytes) {}

  // Reads `width` bytes and moves past them. When too few are left, or an earlier step failed, it
  // returns 0 and stays where it is, so a caller may read several fields in a row and ask ok()
  // once.
  uint64_t Le(int width) {
    if (!Need(static_cast<size_t>(width))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(b_[pos_ + i]) << (8 * i);
    pos_ += static_cast<size_t>(width);
    return v;
  }
  uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
  int64_t I64() { return static_cast<int64_t>(Le(8)); }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(Le(8)); }
  // A count of records of `size` bytes each, refused when the records cannot all be there.
  uint32_t Count(size_t size, const char* what) {
    const size_t at = pos_;
    const uint32_t n = U32();
    // Multiplied in 64 bits so that a huge count cannot wrap round to a small one. With 100 bytes
    // left, 8 records of 12 bytes pass (96) and 9 fail (108). The error points at the count, hence
    // `at` from before the read.
    if (ok() && static_cast<uint64_t>(n) * size > Remaining()) Fail(std::string(what) + " count past the end", at);
    return ok() ? n : 0;
  }
  std::string Text(const char* what) {
    const size_t at = pos_;
    const uint32_t n = U32();
    if (ok() && n > kMaxTextLength) Fail(std::string(what) + " too long", at);
    // The length is judged before the string is built, so a damaged one cannot cause a large
    // allocation. Need answers false after any failure, which covers the refusal above too.
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  void Fail(std::string message, size_t at) {
    // Reads after a failure give zeros, which may fail checks of their own; those must not hide
    // the first cause. An empty message means no failure, so `message` must hold text.
    if (ok()) err_ = base::Error(std::move(message)).At(static_cast<int64_t>(at));
  }
  bool ok() const { return err_.message.empty(); }
  size_t Remaining() const { return b_.size() - pos_; }
  size_t Position() const { return pos_; }
  const base::Error& error() const { return err_; }

 private:
  bool Need(size_t n) {
    if (!ok()) return false;
    // Compared with what is left, since adding n to pos_ could overflow. pos_ moves only after
    // this check, so it stays within the bytes and Remaining cannot wrap below zero.
    if (n > Remaining()) {
      Fail(base::kUnexpectedEOF, pos_);
      return false;
    }
    return true;
  }
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
  base::Error err_;
};

uint32_t crcOf(std::span<const uint8_t> bytes) { return Crc32(bytes); }

// A field moved, added or widened here changes the format and needs a new version with its own
// decoder. The maps iterate by ascending key, so the order in which entries were set does not show
// in the bytes.
void encodeContentV1(const SaveGame& g, Writer& w) {
  w.I64(g.StageId);
  w.I64(g.RoomId);
  w.I64(g.CameraId);
  w.F32(g.PositionX);
  w.F32(g.PositionY);
  w.F32(g.PositionZ);
  w.F32(g.Angle);
  w.I64(g.Floor);
  w.U32(static_cast<uint32_t>(g.BitArrays.size()));
  for (const auto& [array, bits] : g.BitArrays) {
    w.I64(array);
    w.U32(static_cast<uint32_t>(bits.size()));
    for (const auto& [bit, value] : bits) {
      w.I64(bit);
      w.I64(value);
    }
  }
  w.U32(static_cast<uint32_t>(g.Variables.size()));
  for (const auto& [id, value] : g.Variables) {
    w.I64(id);
    w.I64(value);
  }
  w.U32(static_cast<uint32_t>(g.Inventory.size()));
  for (const InventorySlot& s : g.Inventory) {
    w.I64(s.Id);
    w.I64(s.Num);
    w.I64(s.Size);
  }
  w.F64(g.PlayTimeSeconds);
  w.I64(g.SavedAtUnixSeconds);
  w.Text(g.DataTreeId);
  w.Text(g.RoomLabel);
  w.U16(static_cast<uint16_t>(g.Picture.Width));
  w.U16(static_cast<uint16_t>(g.Picture.Height));
  // No count goes ahead of the pixels: the reader works it out from the width and height, so the
  // list must hold exactly Width * Height. An empty picture writes 0 x 0 and nothing after it.
  for (uint16_t p : g.Picture.Pixels) w.U16(p);
}

// Failures are not returned but stay in `r`: the caller must ask r.ok() before using the result,
// which is only partly filled after a failure.
SaveGame decodeContentV1(Reader& r) {
  SaveGame g;
  g.StageId = r.I64();
  g.RoomId = r.I64();
  g.CameraId = r.I64();
  const size_t positionAt = r.Position();
  g.PositionX = r.F32();
  g.PositionY = r.F32();
  g.PositionZ = r.F32();
  g.Angle = r.F32();
  if (r.ok() && !(std::isfinite(g.PositionX) && std::isfinite(g.PositionY) && std::isfinite(g.PositionZ) &&
                  std::isfinite(g.Angle))) {
    r.Fail("player position or angle is not a number", positionAt);
  }
  g.Floor = r.I64();

  // 12 bytes is the least an array can take: its id and a bit count of 0. The bits are measured by
  // their own count inside the loop.
  const uint32_t arrays = r.Count(8 + 4, "bit array");
  for (uint32_t i = 0; i < arrays && r.ok(); ++i) {
    const size_t at = r.Position();
    const int64_t array = r.I64();
    const uint32_t bits = r.Count(16, "bit");
    // Asked before operator[] below, which would hand back the first listing and merge the two. An
    // array without bits still gets its entry, so it survives a save and a load.
    if (r.ok() && g.BitArrays.count(array)) r.Fail("bit array listed twice", at);
    auto& target = g.BitArrays[array];
    for (uint32_t b = 0; b < bits && r.ok(); ++b) {
      const size_t bitAt = r.Position();
      const int64_t bit = r.I64();
      const int64_t value = r.I64();
      if (!target.emplace(bit, value).second) r.Fail("bit listed twice", bitAt);
    }
  }
  const uint32_t variables = r.Count(16, "variable");
  for (uint32_t i = 0; i < variables && r.ok(); ++i) {
    const size_t at = r.Position();
    const int64_t id = r.I64();
    const int64_t value = r.I64();
    if (!g.Variables.emplace(id, value).second) r.Fail("variable listed twice", at);
  }
  const size_t inventoryAt = r.Position();
  const uint32_t slots = r.Count(24, "inventory slot");
  if (r.ok() && slots != kInventorySlots) r.Fail("inventory of " + std::to_string(slots) + " slots", inventoryAt);
  for (size_t i = 0; i < kInventorySlots && r.ok(); ++i) {
    g.Inventory[i].Id = r.I64();
    g.Inventory[i].Num = r.I64();
    g.Inventory[i].Size = r.I64();
  }
  const size_t timeAt = r.Position();
  g.PlayTimeSeconds = r.F64();
  if (r.ok() && !(std::isfinite(g.PlayTimeSeconds) && g.PlayTimeSeconds >= 0)) r.Fail("play time is not a time", timeAt);
  g.SavedAtUnixSeconds = r.I64();
  g.DataTreeId = r.Text("game identity");
  g.RoomLabel = r.Text("room label");

  const size_t pictureAt = r.Position();
  const int width = r.U16();
  const int height = r.U16();
  // 0 x 0 is a save without a picture. The only other size taken is 160 x 120, which is 19200
  // pixels or 38400 bytes; a mix such as 160 x 0 is refused.
  const bool none = width == 0 && height == 0;
  const bool full = width == kThumbnailWidth && height == kThumbnailHeight;
  if (r.ok() && !none && !full) r.Fail("picture size " + std::to_string(width) + " x " + std::to_string(height), pictureAt);
  if (r.ok() && full) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (n * 2 > r.Remaining()) {
      r.Fail(base::kUnexpectedEOF, r.Position());
    } else {
      g.Picture.Width = width;
      g.Picture.Height = height;
      g.Picture.Pixels.resize(n);
      for (uint16_t& p : g.Picture.Pixels) p = r.U16();
    }
  }
  // The fields must use up exactly the length the header gave, so leftover bytes count as damage
  // even under a correct checksum.
  if (r.ok() && r.Remaining() != 0) r.Fail("unexpected bytes after the content", r.Position());
  return g;
}

// What a content offset is called in messages: the byte of the file, not of the content.
base::Error damaged(base::Error e, size_t shift = 0) {
  e.message = "damaged: " + (e.message == base::kUnexpectedEOF ? std::string("cut short") : e.message);
  // A bad player position is found at content byte 24 and reported as file byte 40, past the
  // 16-byte header.
  if (e.offset >= 0) e.offset += static_cast<int64_t>(shift);
  return e;
}

// "FIELD VALUE is not LO to HI" when the value is outside, else nothing.
std::optional<std::string> outside(const std::string& field, int64_t value, int64_t lo, int64_t hi) {
  if (value >= lo && value <= hi) return std::nullopt;
  return fmt::format("{} {} is not {} to {}", field, value, lo, hi);
}

// The world's coordinates are 16-bit numbers: a point outside them is in no room.
bool inWorld(float v) { return std::isfinite(v) && v >= -32768.0f && v <= 32767.0f; }

}  // namespace

// Stops at the first value out of range. Angle is the one field it changes, which is why the game
// comes in by non-const reference.
base::Status CheckSaveGame(SaveGame& g, const GameLimits& limits) {
  auto fail = [](std::string message) { return base::Error(std::move(message)); };
  if (auto e = outside("stage", g.StageId, 1, 256)) return fail(*e);
  if (auto e = outside("room", g.RoomId, 0, 255)) return fail(*e);
  if (auto e = outside("camera", g.CameraId, 0, 255)) return fail(*e);
  // The range checks above come first, so the callback is asked only about stages 1 to 256 and
  // rooms 0 to 255.
  if (limits.RoomCameras) {
    const std::optional<int64_t> cameras = limits.RoomCameras(g.StageId, g.RoomId);
    if (!cameras) {
      return fail(fmt::format("room {}{:02x} (stage {}, room {}) is not in this game's data", g.StageId, g.RoomId,
                              g.StageId, g.RoomId));
    }
    // A room without cameras still shows camera 0 (the game limits every camera id that way).
    if (auto e = outside("camera", g.CameraId, 0, std::max<int64_t>(*cameras, 1) - 1)) {
      return fail(fmt::format("{} in room {}{:02x}", *e, g.StageId, g.RoomId));
    }
  }
  if (!inWorld(g.PositionX) || !inWorld(g.PositionY) || !inWorld(g.PositionZ)) {
    return fail(fmt::format("player position {} {} {} is not within -32768 to 32767", g.PositionX, g.PositionY,
                            g.PositionZ));
  }
  if (!std::isfinite(g.Angle)) return fail(fmt::format("player angle {} is not a number", g.Angle));
  // Any number of whole turns faces the same way; the game turns within 0 to 360.
  float angle = std::fmod(g.Angle, 360.0f);
  // fmod keeps the sign of its first argument: 725 gives 5, but -90 stays -90 and needs a turn
  // added to become 270.
  if (angle < 0.0f) angle += 360.0f;
  if (angle >= 360.0f) angle = 0.0f;  // a tiny negative angle plus a turn rounds to 360
  g.Angle = angle;
  if (auto e = outside("floor", g.Floor, -32768, 32767)) return fail(*e);
  for (const auto& [array, bits] : g.BitArrays) {
    if (auto e = outside("bit array", array, 0, 255)) return fail(*e);
    for (const auto& [bit, value] : bits) {
      const std::string name = fmt::format("bit array {} bit", array);
      if (auto e = outside(name, bit, 0, 65535)) return fail(*e);
      if (auto e = outside(fmt::format("{} {} value", name, bit), value, 0, 1)) return fail(*e);
    }
  }
  for (const auto& [id, value] : g.Variables) {
    if (auto e = outside("variable", id, 0, 255)) return fail(*e);
  }
  for (size_t i = 0; i < g.Inventory.size(); ++i) {
    const InventorySlot& slot = g.Inventory[i];
    const std::string name = fmt::format("inventory slot {}", i + 1);
    if (auto e = outside(name + " item type", slot.Id, 0, kMaxItemType)) return fail(*e);
    if (slot.Id == 0) {
      if (slot.Num != 0 || slot.Size != 0) return fail(name + " is empty but holds a count or a size");
      // The count range below starts at 1, so an empty slot must not reach it.
      continue;
    }
    if (auto e = outside(name + " count", slot.Num, 1, kMaxItemCount)) return fail(*e);
    if (auto e = outside(name + " size", slot.Size, 0, 255)) return fail(*e);
  }
  if (!(std::isfinite(g.PlayTimeSeconds) && g.PlayTimeSeconds >= 0 && g.PlayTimeSeconds <= kMaxPlayTimeSeconds)) {
    return fail(fmt::format("play time {} s is not 0 to a century", g.PlayTimeSeconds));
  }
  return base::Status::Ok();
}

// The content is encoded on its own first because its length goes ahead of it. A default SaveGame
// takes 352 bytes of content, so its file is 16 + 352 + 4 = 372 bytes. Values are not checked
// here; SaveSlots::Save decodes the result to do that.
std::vector<uint8_t> EncodeSaveGame(const SaveGame& game) {
  Writer content;
  encodeContentV1(game, content);
  Writer w;
  w.out.assign(kSaveMagic, kSaveMagic + sizeof kSaveMagic);
  w.U32(kSaveFormatVersion);
  w.U32(static_cast<uint32_t>(content.out.size()));
  w.out.insert(w.out.end(), content.out.begin(), content.out.end());
  // Must come last: the sum covers everything in w.out so far, and is worked out before U32
  // appends it.
  w.U32(crcOf(w.out));
  return std::move(w.out);
}

DecodeResult DecodeSaveGameDetailed(std::span<const uint8_t> bytes, const GameLimits& limits) {
  DecodeResult result;
  // Fills in the reason and leaves Game at its defaults. FormatVersion is still 0 for a refusal up
  // to and including the checksum, since it is set only after that.
  auto refuse = [&](SaveProblem problem, base::Error e) {
    result.Problem = problem;
    result.Error = std::move(e);
    return result;
  };
  if (bytes.size() < sizeof kSaveMagic || std::memcmp(bytes.data(), kSaveMagic, sizeof kSaveMagic) != 0) {
    return refuse(SaveProblem::Damaged, base::Error("damaged: not a save file"));
  }
  if (bytes.size() < kHeaderSize + kTrailerSize) {
    return refuse(SaveProblem::Damaged, base::Error("damaged: cut short (" + std::to_string(bytes.size()) + " bytes)"));
  }
  Reader header(bytes.subspan(sizeof kSaveMagic, 8));
  const uint32_t version = header.U32();
  const uint64_t length = header.U32();
  // Added in 64 bits, so a length close to 2^32 cannot wrap round and match a short file. A length
  // of 352 expects 372 bytes.
  const uint64_t expected = kHeaderSize + length + kTrailerSize;
  if (bytes.size() < expected) {
    return refuse(SaveProblem::Damaged, base::Error("damaged: cut short (" + std::to_string(bytes.size()) + " of " +
                                                    std::to_string(expected) + " bytes)"));
  }
  if (bytes.size() > expected) {
    return refuse(SaveProblem::Damaged,
                  base::Error("damaged: " + std::to_string(bytes.size() - expected) + " unexpected bytes after the end"));
  }
  Reader trailer(bytes.subspan(bytes.size() - kTrailerSize));
  const uint32_t stored = trailer.U32();
  if (stored != crcOf(bytes.first(bytes.size() - kTrailerSize))) {
    return refuse(SaveProblem::Damaged, base::Error("damaged: checksum mismatch"));
  }
  result.FormatVersion = version;
  // Asked only once the checksum holds, so a flipped byte in the version field is reported as
  // damage and not as a newer save.
  if (version > kSaveFormatVersion) {
    return refuse(SaveProblem::Newer, base::Error("saved by a newer version (format " + std::to_string(version) + ")"));
  }
  if (version == 0) return refuse(SaveProblem::Damaged, base::Error("damaged: format version 0"));

  Reader content(bytes.subspan(kHeaderSize, length));
  // Version 1 is the only one so far; a later version decodes its own content here and keeps
  // decodeContentV1 for the files already written.
  SaveGame game = decodeContentV1(content);
  if (!content.ok()) return refuse(SaveProblem::Damaged, damaged(content.error(), kHeaderSize));
  // This may also bring the angle within one turn before the game is handed out.
  if (auto checked = CheckSaveGame(game, limits); !checked) return refuse(SaveProblem::Damaged, damaged(checked.error()));
  result.Game = std::move(game);
  return result;
}

base::Result<SaveGame> DecodeSaveGame(std::span<const uint8_t> bytes, const GameLimits& limits) {
  DecodeResult r = DecodeSaveGameDetailed(bytes, limits);
  if (r.Problem != SaveProblem::None) return r.Error;
  return std::move(r.Game);
}

}  // namespace dh::save
