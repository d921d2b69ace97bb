#pragma once
// The inventory's health display: an electrocardiogram whose bright head sweeps across a small
// panel leaving a fading 32-column trail, with the condition label beside it.
#include <array>
#include <cstdint>
#include <vector>

#include "render/rgbapicture.hpp"

namespace dh::render {

struct HealthECGLine {
  int64_t LineY = 0;       // top of the column's stroke, relative to the panel
  int64_t LineHeight = 0;  // the stroke's extra length below LineY
};

inline constexpr int kECGColumns = 80;

struct HealthECG {
  int64_t Red = 0, Green = 0, Blue = 0;              // colour of the trace head
  int64_t RedFade = 0, GreenFade = 0, BlueFade = 0;  // subtracted per trail step behind the head
  std::array<HealthECGLine, kECGColumns> Waveform{};
};

// One record per condition; the inventory only ever shows the fine one.
HealthECG NewHealthECGFine();
HealthECG NewHealthECGYellowCaution();
HealthECG NewHealthECGOrangeCaution();
HealthECG NewHealthECGDanger();
HealthECG NewHealthECGPoison();

inline constexpr int64_t kConditionFine = 0;
// The five records in condition order (fine, yellow, orange, danger, poison).
const std::array<HealthECG, 5>& healthECGRecords();

// Running state of the inventory animations. Kept for the whole run and never reset between
// visits, so the trace carries on where it was.
struct MenuAnimationState {
  double CursorMillis = 0;  // item cursor pulse counter
  double HealthMillis = 0;  // health trace counter
  int64_t EcgPosition = 0;  // head position 0..127; columns 80..127 are the off-panel part of the sweep
};

// Milliseconds per pulse step and per trace step.
inline constexpr double kMenuAnimationStepMillis = 30;
inline constexpr int64_t kECGSweepSteps = 128;
inline constexpr int kECGTrailLength = 32;

// Draws the panel backdrop, cuts its lower right corner in `background`, advances the trace by
// at most one step when 30 ms have gathered, draws the trail and the fine condition label.
// Needs menu images 0 and 4.
void buildHealthECG(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, RGBA background,
                    MenuAnimationState& animation);
// The condition's label (labels are stacked 11 pixels apart in menu image 4).
void drawPlayerCondition(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, int64_t condition);

}  // namespace dh::render
