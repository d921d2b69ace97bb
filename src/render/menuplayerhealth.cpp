/*
 * Draws the health panel: backdrop, cut corner, moving trace and condition label, in that order.
 * Each waveform is a table of runs that makeECG unrolls into 80 columns, and healthECGRecords
 * keeps the five results for the life of the program. buildHealthECG moves the head held in the
 * caller's MenuAnimationState, then draws the trail backwards from it, dimming as it goes. The
 * time it spends must have been added to HealthMillis by the caller.
 */
#include "render/menuplayerhealth.hpp"

#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "fileio/menulayout.hpp"
#include "render/menupiece.hpp"

namespace dh::render {

namespace {

// `count` neighbouring columns sharing one stroke: {15, 0, 13} is thirteen columns of the flat
// resting line at height 15. Smaller lineY values lie higher on the panel.
struct Run {
  int64_t lineY, lineHeight;
  int count;
};

// Waveforms are written as runs of equal columns; a table that does not come to exactly 80
// columns is a typing slip caught at start-up rather than a short or overlong trace.
HealthECG makeECG(int64_t r, int64_t g, int64_t b, int64_t rf, int64_t gf, int64_t bf, std::initializer_list<Run> runs,
                  const char* name) {
  HealthECG ecg;
  ecg.Red = r;
  ecg.Green = g;
  ecg.Blue = b;
  ecg.RedFade = rf;
  ecg.GreenFade = gf;
  ecg.BlueFade = bf;
  int column = 0;
  for (const Run& run : runs) {
    for (int k = 0; k < run.count; ++k) {
      // Tested before the write, so an overlong table stops here instead of running past the
      // array; a short one is caught after the loop.
      if (column >= kECGColumns) base::Fatalf("Health trace {} has more than {} columns", name, kECGColumns);
      ecg.Waveform[column++] = {run.lineY, run.lineHeight};
    }
  }
  if (column != kECGColumns) base::Fatalf("Health trace {} has {} columns, not {}", name, column, kECGColumns);
  return ecg;
}

}  // namespace

// Green fades by 8 a step, from 255 at the head to 7 at the trail's last column, while red and
// blue start at 20 and reach 0 by step 20.
HealthECG NewHealthECGFine() {
  return makeECG(20, 255, 20, 1, 8, 1,
                 {{15, 0, 13}, {14, 0, 1}, {13, 0, 1}, {12, 0, 2}, {13, 2, 1}, {15, 3, 1}, {18, 2, 1}, {20, 0, 1},
                  {16, 4, 1},  {8, 8, 1},  {5, 3, 1},  {4, 0, 1},  {5, 3, 1},  {8, 7, 1},  {15, 4, 1}, {19, 5, 1},
                  {24, 3, 1},  {27, 0, 1}, {25, 2, 1}, {21, 4, 1}, {16, 5, 1}, {14, 2, 1}, {13, 0, 1}, {14, 2, 1},
                  {16, 3, 1},  {19, 0, 2}, {18, 0, 1}, {16, 2, 1}, {14, 2, 1}, {13, 0, 1}, {12, 0, 1}, {13, 0, 1},
                  {14, 1, 1},  {15, 0, 33}},
                 "fine");
}

HealthECG NewHealthECGYellowCaution() {
  return makeECG(255, 255, 20, 8, 8, 1,
                 {{15, 0, 12}, {14, 0, 1}, {13, 0, 1}, {12, 0, 2}, {14, 0, 1}, {13, 2, 1}, {15, 3, 1}, {18, 2, 1},
                  {20, 0, 1},  {16, 4, 1}, {8, 8, 1},  {6, 2, 1},  {5, 0, 1},  {6, 2, 1},  {8, 5, 1},  {13, 2, 1},
                  {15, 0, 1},  {16, 4, 1}, {20, 2, 1}, {22, 0, 1}, {21, 0, 1}, {16, 5, 1}, {15, 0, 1}, {14, 0, 2},
                  {13, 0, 2},  {14, 0, 1}, {15, 0, 3}, {14, 0, 3}, {15, 0, 34}},
                 "yellow caution");
}

// Green starts at 80 and drops 4 a step, so it is gone after 20 steps and the tail of the trail
// turns pure red.
HealthECG NewHealthECGOrangeCaution() {
  return makeECG(255, 80, 20, 8, 4, 1,
                 {{15, 0, 12}, {16, 0, 2}, {17, 0, 3}, {16, 0, 1}, {15, 0, 1}, {14, 0, 3}, {15, 0, 3}, {14, 0, 1},
                  {11, 3, 1},  {10, 0, 1}, {9, 0, 1},  {10, 4, 1}, {13, 3, 1}, {16, 3, 1}, {19, 0, 1}, {20, 0, 1},
                  {19, 0, 1},  {18, 0, 1}, {16, 2, 1}, {14, 2, 1}, {13, 0, 1}, {12, 0, 3}, {13, 0, 1}, {14, 0, 1},
                  {15, 0, 36}},
                 "orange caution");
}

HealthECG NewHealthECGDanger() {
  return makeECG(255, 20, 20, 8, 1, 1,
                 {{15, 0, 19}, {14, 0, 2}, {13, 0, 2}, {14, 0, 1}, {15, 0, 3}, {16, 0, 1}, {17, 2, 1}, {17, 0, 2},
                  {14, 3, 1},  {10, 4, 1}, {9, 0, 1},  {10, 2, 1}, {12, 3, 1}, {15, 0, 1}, {16, 0, 4}, {15, 0, 1},
                  {14, 0, 1},  {13, 0, 2}, {14, 0, 2}, {15, 0, 33}},
                 "danger");
}

// Most strokes here carry an extra length of at least 1, which makes this trace thicker than the
// others until the flat run of 15 columns that ends it.
HealthECG NewHealthECGPoison() {
  return makeECG(255, 20, 255, 8, 1, 8,
                 {{15, 0, 16}, {14, 1, 1}, {13, 1, 1}, {12, 1, 2},  {13, 2, 1}, {15, 3, 1}, {18, 2, 1}, {20, 1, 1},
                  {16, 4, 1},  {8, 8, 1},  {5, 3, 1},  {4, 1, 1},   {5, 3, 1},  {8, 7, 1},  {15, 4, 1}, {19, 5, 1},
                  {24, 2, 1},  {26, 1, 1}, {25, 1, 1}, {15, 10, 1}, {14, 1, 1}, {15, 1, 1}, {16, 2, 1}, {18, 1, 1},
                  {17, 1, 1},  {10, 7, 1}, {9, 1, 1},  {10, 2, 1},  {12, 4, 1}, {16, 1, 1}, {17, 1, 1}, {18, 1, 3},
                  {17, 1, 1},  {16, 1, 1}, {15, 1, 5}, {12, 3, 1},  {10, 2, 1}, {9, 1, 1},  {10, 6, 1}, {16, 3, 1},
                  {19, 1, 2},  {17, 2, 1}, {15, 0, 15}},
                 "poison");
}

const std::array<HealthECG, 5>& healthECGRecords() {
  // Built once, on the first call. The order must follow the condition numbers, since callers
  // index the array with them.
  static const std::array<HealthECG, 5> records = {NewHealthECGFine(), NewHealthECGYellowCaution(),
                                                   NewHealthECGOrangeCaution(), NewHealthECGDanger(),
                                                   NewHealthECGPoison()};
  return records;
}

void drawPlayerCondition(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, int64_t condition) {
  fileio::MenuPiece label = fileio::kInventoryConditionLabel;
  // Both source edges move down by the same amount, so the label keeps its size and its place on
  // the page; condition 2 reads 22 pixels below condition 0.
  const int top = static_cast<int>(fileio::kInventoryConditionLabelHeight * condition);
  label.Source.MinY += top;
  label.Source.MaxY += top;
  DrawMenuPiece(page, menuImages, label);
}

namespace {

uint8_t fadedChannel(int64_t head, int64_t fade, int j) {
  const int64_t v = head - j * fade;
  // Step 31 on a channel of 20 fading by 1 gives -11; without the clamp the cast would wrap it to
  // a bright 245.
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

void buildHealthECG(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, RGBA background,
                    MenuAnimationState& animation) {
  // Panel backdrop.
  DrawMenuPiece(page, menuImages, fileio::kInventoryHealthPanel);
  // The backdrop's lower right corner is cut on a diagonal.
  for (int i = 0; i < fileio::kInventoryPanelCutRows; ++i) {
    // The strip starts one pixel further left on each row and widens to match, so its right edge
    // stays put and the cut forms a diagonal.
    const int left = fileio::kInventoryPanelCutLeft - i;
    page.FillPixels(left, fileio::kInventoryPanelCutTop + i, {0, 0, fileio::kInventoryPanelCutRight - left, 1},
                    background);
  }

  // At most one step per frame: a long frame does not make the trace jump.
  if (animation.HealthMillis >= kMenuAnimationStepMillis) {
    // Wraps from 127 to 0. At 30 ms or more a step, a full sweep takes at least 3.84 seconds.
    animation.EcgPosition = (animation.EcgPosition + 1) % kECGSweepSteps;
    animation.HealthMillis = 0;
  }

  const HealthECG& ecg = healthECGRecords()[kConditionFine];
  for (int j = 0; j < kECGTrailLength; ++j) {
    const int64_t c = animation.EcgPosition - j;
    // Skips trail columns off either side. With the head at 5 the trail stops after six columns;
    // with it at 100, steps 21 to 31 still show columns 79 to 69. From 111 on the panel has no
    // trace until the wrap.
    if (c < 0 || c >= kECGColumns) continue;
    const RGBA colour{fadedChannel(ecg.Red, ecg.RedFade, j), fadedChannel(ecg.Green, ecg.GreenFade, j),
                      fadedChannel(ecg.Blue, ecg.BlueFade, j), 255};
    const HealthECGLine& line = ecg.Waveform[static_cast<size_t>(c)];
    int64_t y0 = 31 + line.LineY;
    // The lower edge is exclusive, so a height of 0 still draws one pixel. The stroke {8, 8} runs
    // from 39 to 48, nine pixels tall.
    int64_t y1 = 32 + line.LineY + line.LineHeight;
    // Keeps the fill's height from going negative if a table gives a stroke a negative length.
    if (y1 < y0) std::swap(y0, y1);
    page.FillPixels(static_cast<int>(70 + c), static_cast<int>(y0), {0, 0, 1, static_cast<int>(y1 - y0)}, colour);
  }

  drawPlayerCondition(page, menuImages, kConditionFine);
}

}  // namespace dh::render
