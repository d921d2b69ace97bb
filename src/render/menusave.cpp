#include "render/menusave.hpp"

namespace dh::render {

void buildSaveScreenBackground(Image16Bit& page, const Image16Bit& background) {
  page.WriteSubImage(0, 0, background, {0, 0, 320, 240});
}

void composeSaveScreen(Image16Bit& page, const Image16Bit& background) {
  page.Clear();
  buildSaveScreenBackground(page, background);
}

}  // namespace dh::render
