#pragma once
// The save screen: its background alone, no text and no cursor.
#include "render/image16bit.hpp"

namespace dh::render {

void buildSaveScreenBackground(Image16Bit& page, const Image16Bit& background);
// Clears the page and copies the background's 320 x 240 onto it.
void composeSaveScreen(Image16Bit& page, const Image16Bit& background);

}  // namespace dh::render
