#include "raster/masks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dh::forge {

namespace {

constexpr int kAtlasWidth = 256;
constexpr int kMaxAtlasHeight = 256;
// Groups span at most this many pixels so that the records' 8-bit offsets reach every tile.
constexpr int kGroupSpan = 240;

struct Tile {
  int screenX, screenY, width, height, depth;
  size_t group;
  int32_t object;
};

// Shelf packing, tallest pieces first so rows waste little height; placed[k] is tile k's spot.
bool packTiles(std::vector<Tile>& tiles, std::vector<MaskPiece>& placed, int& atlasHeight) {
  placed.assign(tiles.size(), MaskPiece{});
  std::vector<size_t> order(tiles.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return tiles[a].height > tiles[b].height; });
  int cx = 0, cy = 0, rowH = 0;
  for (size_t k : order) {
    const Tile& t = tiles[k];
    if (cx + t.width > kAtlasWidth) {
      cx = 0;
      cy += rowH;
      rowH = 0;
    }
    if (cy > 255 || cy + t.height > kMaxAtlasHeight) return false;
    MaskPiece& p = placed[k];
    p.srcX = cx;
    p.srcY = cy;
    p.width = t.width;
    p.height = t.height;
    p.depth = t.depth;
    p.square = t.width == t.height;
    cx += t.width;
    rowH = std::max(rowH, t.height);
  }
  atlasHeight = std::max(4, (cy + rowH + 3) / 4 * 4);
  return true;
}

// Adds the occluder's pixels inside [x0,x1) x [y0,y1) as one tile cropped to them, or splits the
// area in four while the surface inside spans too much depth for one mask depth.
void addTile(const Frame& frame, int32_t id, int x0, int y0, int x1, int y1, size_t group,
             std::vector<Tile>& tiles, int& skipped, bool& any) {
  int cx0 = x1, cy0 = y1, cx1 = -1, cy1 = -1;
  float nearest = std::numeric_limits<float>::infinity(), farthest = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      size_t i = frame.Index(x, y);
      if (frame.object[i] != id) continue;
      cx0 = std::min(cx0, x);
      cx1 = std::max(cx1, x);
      cy0 = std::min(cy0, y);
      cy1 = std::max(cy1, y);
      nearest = std::min(nearest, frame.depth[i]);
      farthest = std::max(farthest, frame.depth[i]);
    }
  if (cx1 < 0) return;
  if (farthest - nearest > kMaxMaskTileDepthRange && (x1 - x0 > 1 || y1 - y0 > 1)) {
    int mx = x0 + std::max(1, (x1 - x0) / 2), my = y0 + std::max(1, (y1 - y0) / 2);
    addTile(frame, id, x0, y0, mx, my, group, tiles, skipped, any);
    if (mx < x1) addTile(frame, id, mx, y0, x1, my, group, tiles, skipped, any);
    if (my < y1) addTile(frame, id, x0, my, mx, y1, group, tiles, skipped, any);
    if (mx < x1 && my < y1) addTile(frame, id, mx, my, x1, y1, group, tiles, skipped, any);
    return;
  }
  int depth = MaskDepthForViewDistance(nearest);
  if (depth > kMaxUsefulMaskDepth) {
    ++skipped;
    return;
  }
  tiles.push_back({cx0, cy0, cx1 - cx0 + 1, cy1 - cy0 + 1, depth, group, id});
  any = true;
}

}  // namespace

size_t CameraMasks::PieceCount() const {
  size_t n = 0;
  for (const MaskGroup& g : groups) n += g.pieces.size();
  return n;
}

int MaskDepthForViewDistance(float viewDistance) {
  // Rounded down so the mask sits at or in front of the nearest scenery surface it covers.
  return std::max(1, static_cast<int>(std::floor(viewDistance / 32.0f)));
}

CameraMasks BuildCameraMasks(const Frame& frame, const std::vector<int32_t>& occluders) {
  CameraMasks out;
  for (int tileSize : {16, 32, 64}) {
    out = CameraMasks{};
    std::vector<Tile> tiles;
    std::vector<MaskGroup> groups;
    for (int32_t id : occluders) {
      int minX = frame.width, minY = frame.height, maxX = -1, maxY = -1;
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
          if (frame.object[frame.Index(x, y)] == id) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
          }
      if (maxX < 0) continue;
      for (int gy = minY; gy <= maxY; gy += kGroupSpan) {
        for (int gx = minX; gx <= maxX; gx += kGroupSpan) {
          MaskGroup group{gx, gy, {}};
          size_t groupIndex = groups.size();
          bool any = false;
          for (int ty = gy; ty < std::min(gy + kGroupSpan, maxY + 1); ty += tileSize) {
            for (int tx = gx; tx < std::min(gx + kGroupSpan, maxX + 1); tx += tileSize) {
              int ex = std::min({tx + tileSize, gx + kGroupSpan, frame.width});
              int ey = std::min({ty + tileSize, gy + kGroupSpan, frame.height});
              addTile(frame, id, tx, ty, ex, ey, groupIndex, tiles, out.skippedTooFar, any);
            }
          }
          if (any) groups.push_back(group);
        }
      }
    }
    std::vector<MaskPiece> placed;
    int atlasHeight = 0;
    if (!packTiles(tiles, placed, atlasHeight)) continue;  // too many pieces: try bigger tiles

    out.atlasWidth = kAtlasWidth;
    out.atlasHeight = atlasHeight;
    out.atlas.assign(static_cast<size_t>(kAtlasWidth) * atlasHeight, 0);
    for (size_t k = 0; k < tiles.size(); ++k) {
      const Tile& t = tiles[k];
      MaskPiece p = placed[k];
      MaskGroup& g = groups[t.group];
      p.destX = t.screenX - g.destX;
      p.destY = t.screenY - g.destY;
      // The atlas holds exactly this occluder's pixels inside the piece: other scenery and the
      // floor around it stay transparent and keep drawing behind the player.
      for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
          if (frame.object[frame.Index(t.screenX + x, t.screenY + y)] == t.object)
            out.atlas[static_cast<size_t>(p.srcY + y) * kAtlasWidth + p.srcX + x] = 1;
      g.pieces.push_back(p);
    }
    out.groups = std::move(groups);
    return out;
  }
  // Not even 64-pixel tiles fit one mask picture: give up on masks for this camera rather than
  // write records the reader would refuse.
  return CameraMasks{};
}

MaskCoverage ComputeMaskCoverage(const CameraMasks& masks) {
  MaskCoverage c;
  c.covered.assign(kScreenWidth * kScreenHeight, 0);
  c.depth.assign(kScreenWidth * kScreenHeight, 0);
  for (const MaskGroup& g : masks.groups)
    for (const MaskPiece& p : g.pieces)
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          int sx = g.destX + p.destX + x, sy = g.destY + p.destY + y;
          if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) continue;
          if (!masks.atlas[static_cast<size_t>(p.srcY + y) * masks.atlasWidth + p.srcX + x]) continue;
          size_t i = static_cast<size_t>(sy) * kScreenWidth + sx;
          if (!c.covered[i] || p.depth < c.depth[i]) c.depth[i] = p.depth;
          c.covered[i] = 1;
        }
  return c;
}

}  // namespace dh::forge
