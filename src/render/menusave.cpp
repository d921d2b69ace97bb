#include "render/menusave.hpp"

#include "render/menumain.hpp"
#include "render/surface2d.hpp"

namespace dh::render {

void buildSaveScreenBackground(Image16Bit& page, const Image16Bit& background) {
  page.WriteSubImage(0, 0, background, {0, 0, 320, 240});
}

void composeSaveScreen(Image16Bit& page, const Image16Bit& background) {
  page.Clear();
  buildSaveScreenBackground(page, background);
}

void GenerateSaveScreenImage(RenderDef& renderDef, const Image16Bit& background) {
  composeSaveScreen(screenImage, background);
  uploadScreenImage(renderDef, screenImage);
}

}  // namespace dh::render
