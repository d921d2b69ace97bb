/*
 * Builds the byte images of an animation index (EDD), a skeleton with its frames (EMR) and the PLD
 * container that holds both beside a mesh and a texture. WriteEDD and WriteEMR pack their bit
 * fields through LSBBitWriter, and their results are meant to be handed to WritePLD as finished
 * parts. Where a header or directory depends on later sizes, its bytes are reserved first and
 * patched once the offsets are known. Values that do not fit their fields mostly end in
 * base::Fatalf.
 */
#include "formats/pld_writer.hpp"

#include <cmath>

#include "base/log.hpp"
#include "fileio/pld.hpp"
#include "fileio/record.hpp"

namespace dh::forge {
namespace {

// Appends bit fields least significant bit first, as the reader's little-endian bit reads take
// them.
class LSBBitWriter {
 public:
  // Each writer starts on a fresh byte. It adds to the vector's last byte, so nothing else may
  // append to the vector between two Put calls that share a byte.
  explicit LSBBitWriter(std::vector<uint8_t>* out) : out_(out) {}
  // Putting 0xABC in 12 bits gives the byte 0xBC and then 0x0A, whose upper four bits wait for the
  // next field.
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (fill_ == 0) out_->push_back(0);
      out_->back() = static_cast<uint8_t>(out_->back() | ((value >> i) & 1u) << fill_);
      fill_ = (fill_ + 1) & 7;
    }
  }

 private:
  std::vector<uint8_t>* out_;
  int fill_ = 0;
};

// Overwrites two bytes that must already exist, low byte first; bits of v above 16 are dropped, so
// callers check ranges.
void putU16(std::vector<uint8_t>& out, size_t at, size_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::vector<uint8_t> WriteEDD(const std::vector<std::vector<fileio::EDDTableElement>>& animations) {
  std::vector<uint8_t> out;
  if (animations.empty()) {
    fileio::EncodeRecord(fileio::EDDHeaderObject{}, out);  // offset 0: a table of no animations
    return out;
  }
  // Offsets count from the start of the data, past 4 header bytes per animation. Two animations of
  // 3 and 2 entries start at 8 and 20, and the data ends at 28.
  size_t offset = 4 * animations.size();
  for (const auto& a : animations) {
    if (a.size() > 0xFFFF || offset > 0xFFFF) base::Fatalf("EDD writer: animation table too large ({} bytes)", offset);
    fileio::EncodeRecord(fileio::EDDHeaderObject{static_cast<uint16_t>(a.size()), static_cast<uint16_t>(offset)}, out);
    offset += 4 * a.size();
  }
  // An entry's 12 + 20 bits fill exactly 4 bytes, so every animation starts on the byte offset
  // computed above.
  LSBBitWriter bw(&out);
  for (const auto& a : animations)
    for (const auto& e : a) {
      if (e.FrameId < 0 || e.FrameId >= 4096 || e.Flag < 0 || e.Flag >= (1 << 20))
        base::Fatalf("EDD writer: entry (frame {}, flag {}) does not fit 12 + 20 bits", e.FrameId, e.Flag);
      bw.Put(static_cast<uint32_t>(e.FrameId), 12);
      bw.Put(static_cast<uint32_t>(e.Flag), 20);
    }
  return out;
}

uint16_t RadiansToFrameAngle(float radians) {
  double turns = radians / (2.0 * M_PI);
  // The remainder is taken after rounding, so an angle just under a full turn becomes 0 and not
  // 4096. It keeps the sign, hence the correction: -pi/2 gives -1024, then 3072.
  long v = std::lround(turns * 4096.0) % 4096;
  if (v < 0) v += 4096;
  return static_cast<uint16_t>(v);
}

std::vector<uint8_t> WriteEMR(const EMRSkeleton& s) {
  const size_t bones = s.Offsets.size();
  if (bones == 0 || bones > 255) base::Fatalf("EMR writer: {} bones; a skeleton needs 1 to 255", bones);
  if (s.Children.size() != bones) base::Fatalf("EMR writer: {} child lists for {} bones", s.Children.size(), bones);
  for (size_t b = 0; b < bones; ++b) {
    // The reader refuses a bone with as many children as there are bones.
    if (s.Children[b].size() >= bones) base::Fatalf("EMR writer: bone {} has {} children of {} bones", b, s.Children[b].size(), bones);
    for (uint8_t c : s.Children[b])
      if (c >= bones) base::Fatalf("EMR writer: bone {} names child {} of {} bones", b, c, bones);
  }
  std::vector<uint8_t> out(8);
  for (const auto& o : s.Offsets) fileio::EncodeRecord(o, out);
  const size_t armatures = out.size();
  out.resize(armatures + 4 * bones);
  // List offsets count from the start of this table, not of the file. With 3 bones where bone 0
  // has children 1 and 2, the offsets are 12, 14 and 14.
  size_t listOffset = 4 * bones;
  for (size_t b = 0; b < bones; ++b) {
    putU16(out, armatures + 4 * b, s.Children[b].size());
    putU16(out, armatures + 4 * b + 2, listOffset);
    listOffset += s.Children[b].size();
  }
  for (const auto& ch : s.Children) out.insert(out.end(), ch.begin(), ch.end());
  // The reader takes as many bytes as there are bones from the start of bone 0's list.
  out.resize(std::max(out.size(), armatures + 4 * bones + bones), 0);
  while (out.size() % 4) out.push_back(0);
  const size_t frames = out.size();
  const size_t angleBytes = (36 * bones + 7) / 8;
  // Three 12-bit angles make 36 bits per bone. For 3 bones, 108 bits take 14 bytes, and 12 + 14
  // rounds up to 28.
  const size_t elementSize = (12 + angleBytes + 3) / 4 * 4;
  if (frames > 0xFFFF || elementSize > 0xFFFF) base::Fatal("EMR writer: skeleton too large for 16-bit offsets");
  putU16(out, 0, armatures);
  putU16(out, 2, frames);
  putU16(out, 4, bones);
  putU16(out, 6, elementSize);
  for (const auto& f : s.Frames) {
    if (f.Angles.size() != bones) base::Fatalf("EMR writer: a frame has {} angle triples for {} bones", f.Angles.size(), bones);
    size_t start = out.size();
    fileio::EncodeRecord(f.Header, out);
    LSBBitWriter bw(&out);
    for (const auto& a : f.Angles)
      for (uint16_t v : a) bw.Put(v & 0xFFFu, 12);
    out.resize(start + elementSize, 0);
  }
  return out;
}

std::vector<uint8_t> WritePLD(const std::vector<uint8_t>& edd, const std::vector<uint8_t>& emr,
                              const std::vector<uint8_t>& md1, const std::vector<uint8_t>& tim) {
  std::vector<uint8_t> out;
  fileio::PLDHeader h;
  h.DirOffset = 8;
  h.DirCount = 4;
  fileio::EncodeRecord(h, out);
  // Kept as an index because the appends below may move the vector's storage.
  const size_t dir = out.size();
  out.resize(dir + 16);
  fileio::PLDOffsets o;
  // Pads before a part, not after it: at 34 bytes, two zeros are added and the part starts at 36.
  // Offsets count from the start of the file.
  auto place = [&](const std::vector<uint8_t>& part) {
    while (out.size() % 4) out.push_back(0);
    uint32_t at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), part.begin(), part.end());
    return at;
  };
  o.OffsetAnimation = place(edd);
  o.OffsetSkeleton = place(emr);
  o.OffsetMesh = place(md1);
  o.OffsetTexture = place(tim);
  std::vector<uint8_t> d = fileio::EncodeRecord(o);
  std::copy(d.begin(), d.end(), out.begin() + static_cast<ptrdiff_t>(dir));
  return out;
}

}  // namespace dh::forge
