#pragma once
// Synthesised room ambience (looping) and sound effects (played once) for the rooms' sound
// banks, as 16-bit PCM at 22050 samples a second.
#include <cstdint>
#include <string>
#include <vector>

namespace dh::forge {

// The ambiences there are: "draught" (a low wind), "water" (a fountain), "clock" (a slow tick).
const std::vector<std::string>& AmbienceNames();

// A loop of a few seconds whose last sample leads into its first as smoothly as any two
// neighbouring samples do, its length a whole number of 28-sample ADPCM blocks so that no
// padding breaks the loop; empty for an unknown name. The same on every run.
std::vector<int16_t> SynthesiseAmbience(const std::string& name);

// The one-shot effects there are: "gate" (a portcullis grinding up and settling with a clunk),
// "chime" (a lantern's small bell, swung), "swing" (a heavy thing swept through the air).
const std::vector<std::string>& EffectNames();
std::vector<int16_t> SynthesiseEffect(const std::string& name);

}  // namespace dh::forge
