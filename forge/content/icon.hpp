#pragma once
// The program's icon: a house against a dusk sky under a crescent moon, one lit window. Drawn
// here rather than kept as pictures so that every size is sharp and the package carries what
// the toolchain makes.
#include <string>
#include <vector>

#include "formats/png_io.hpp"

namespace dh::forge {

// The sizes desktops ask for, in pixels.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon at `size` x `size` pixels, edges smoothed; outside its rounded corners transparent.
RGBAImage DrawIcon(int size);

// duskhaven-forge icon OUTDIR: OUTDIR/hicolor/NxN/apps/duskhaven.png for every size above.
int IconCommand(const std::vector<std::string>& args);

}  // namespace dh::forge
