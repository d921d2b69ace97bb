/*
 * Turns a camera's mask chunk into rectangles in screen coordinates. The group table is read first
 * and its counts are checked against the header; then the masks of all groups are read as one run,
 * each group adding its own screen offset. Masks come in two record sizes, so the position of each
 * depends on the kinds before it.
 */
#include "fileio/rdt_pri.hpp"

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {

std::string FormatMaskRectangle(const MaskRectangle& m) {
  return fmt::format("{{{} {} {} {} {} {} {} {}}}", m.SrcX, m.SrcY, m.DestX, m.DestY, m.Depth, m.Zero, m.Width,
                     m.Height);
}

base::Result<std::optional<std::vector<MaskRectangle>>> LoadRDT_PRI(const Window& source, int64_t fileLength) {
  StreamReader reader(source.Sub(0, fileLength));

  PRIHeader header;
  DH_TRY(reader.ReadData(header));
  if (header.CountOffsets == kPRINoMasks || header.CountMasks == kPRINoMasks) {
    return std::optional<std::vector<MaskRectangle>>();
  }

  // Groups are read one at a time so a count larger than the chunk only costs the reads the
  // chunk really holds before the end-of-data error.
  std::vector<PRIRelativeOffset> groups;
  // 64 bits wide, since 65534 groups of 65535 masks would overflow an int.
  int64_t maskTotal = 0;
  for (int i = 0; i < header.CountOffsets; ++i) {
    PRIRelativeOffset group;
    DH_TRY(reader.ReadData(group));
    maskTotal += group.MaskCount;
    groups.push_back(group);
  }
  // Fewer masks than the header announces are accepted; only an excess is an error.
  if (maskTotal > header.CountMasks) {
    return base::Error("Actual mask count exceeds expected count");
  }

  std::vector<MaskRectangle> masks;
  // Masks start right after the 4-byte header and the 8-byte groups: with two groups, at byte 20.
  int64_t position = 4 + 8 * static_cast<int64_t>(header.CountOffsets);
  for (const PRIRelativeOffset& group : groups) {
    for (int m = 0; m < group.MaskCount; ++m) {
      // The 16-bit value at record offset 6 tells a square (its side) from a rectangle (0).
      reader.SetPosition(position + 6);
      uint16_t kind = 0;
      DH_TRY(reader.ReadData(kind));
      // Reading kind moved the reader on, so go back to the start of the record.
      reader.SetPosition(position);

      MaskRectangle rect;
      if (kind != 0) {
        PRIMaskSquare square;
        DH_TRY(reader.ReadData(square));
        rect = MaskRectangle{square.SrcX, square.SrcY, square.DestX + group.DestX, square.DestY + group.DestY,
                             square.DestZ, 0, square.Width, square.Width};
        position += 8;
      } else {
        PRIMaskRectangle r;
        DH_TRY(reader.ReadData(r));
        rect = MaskRectangle{r.SrcX, r.SrcY, r.DestX + group.DestX, r.DestY + group.DestY,
                             r.DestZ, r.Zero, r.Width, r.Height};
        position += 12;
      }
      // A piece may touch the edge but not cross it: 296 + 24 = 320 passes, 300 + 24 = 324 fails
      // the whole list.
      if (rect.DestX + rect.Width > kPRIScreenWidth || rect.DestY + rect.Height > kPRIScreenHeight) {
        return base::Error("Mask rect is out of bounds. " + FormatMaskRectangle(rect));
      }
      masks.push_back(rect);
    }
  }
  return std::optional<std::vector<MaskRectangle>>(std::move(masks));
}

}  // namespace dh::fileio
