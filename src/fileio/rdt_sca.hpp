#pragma once
// Collision shapes on the floor plane, each valid on a set of floors.
#include <array>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// The two slope shapes: the player's height follows SlopeHeight and RampBottom on them.
inline constexpr int kSCAShapeSlopeA = 11;
inline constexpr int kSCAShapeSlopeB = 12;

struct SCAHeader {
  int16_t CeilingX = 0;
  int16_t CeilingZ = 0;
  uint32_t Count = 0;  // records including this header
  int32_t CeilingY = 0;
  uint16_t CeilingWidth = 0;
  uint16_t CeilingDensity = 0;
  DH_RECORD_FIELDS(CeilingX, CeilingZ, Count, CeilingY, CeilingWidth, CeilingDensity)
};

struct SCAElement {
  int16_t X = 0;
  int16_t Z = 0;
  uint16_t Width = 0;
  uint16_t Density = 0;
  uint16_t Flag = 0;   // bits 0-3: shape number
  uint16_t Type = 0;   // bits 4-5: slope type, bits 6-10: slope height level
  uint32_t FloorNumFlag = 0;  // bit k: the shape applies on floor k
  DH_RECORD_FIELDS(X, Z, Width, Density, Flag, Type, FloorNumFlag)
};

struct CollisionEntity {
  int ScaIndex = 0;  // position among the elements, 0 for the first after the header
  int X = 0;
  int Z = 0;
  int Width = 0;
  int Density = 0;
  int Shape = 0;
  int SlopeHeight = 0;   // height offset across the whole slope
  int SlopeType = -1;    // 0..3 for the slope shapes, -1 otherwise
  float RampBottom = 0;  // x or z of the slope's edge at height offset 0
  std::array<bool, 32> FloorCheck{};
};

struct SCAOutput {
  std::vector<CollisionEntity> CollisionEntities;
};

// Decodes one element's bit fields.
CollisionEntity NewCollisionEntity(int scaIndex, const SCAElement& element);

base::Result<SCAOutput> LoadRDT_SCA(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets);

}  // namespace dh::fileio
