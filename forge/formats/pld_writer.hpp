#pragma once
// The player model container and its parts: EDD animation index, EMR skeleton with packed
// frames, and the PLD file that bundles them with an MD1 mesh and a TIM texture.
#include <array>
#include <cstdint>
#include <vector>

#include "fileio/edd.hpp"
#include "fileio/emr.hpp"

namespace dh::forge {

// One list per animation of (FrameId < 4096, Flag < 2^20) entries, packed 12 + 20 bits.
std::vector<uint8_t> WriteEDD(const std::vector<std::vector<fileio::EDDTableElement>>& animations);

struct EMRFrameData {
  fileio::EMRFrame Header;
  // Per bone: rotations about x, y and z in 1/4096 of a turn (0-4095).
  std::vector<std::array<uint16_t, 3>> Angles;
};

struct EMRSkeleton {
  std::vector<fileio::EMRRelativePosition> Offsets;  // per bone, from its parent
  std::vector<std::vector<uint8_t>> Children;        // per bone
  std::vector<EMRFrameData> Frames;                  // frame k is the EDD's FrameId k
};

// Child lists are stored bone after bone and padded so that the bone-count bytes the reader
// takes from bone 0's list exist. Each frame record holds the 12-byte header and the packed
// angles, rounded up to a multiple of 4 bytes.
std::vector<uint8_t> WriteEMR(const EMRSkeleton& skeleton);

// Angle in radians to the nearest 1/4096 of a turn, wrapped into 0-4095.
uint16_t RadiansToFrameAngle(float radians);

// A PLD file: header, directory, then the four parts in the order the directory lists them.
std::vector<uint8_t> WritePLD(const std::vector<uint8_t>& edd, const std::vector<uint8_t>& emr,
                              const std::vector<uint8_t>& md1, const std::vector<uint8_t>& tim);

}  // namespace dh::forge
