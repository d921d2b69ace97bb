#include <alsa/asoundlib.h>

#include "audio/quietbackend.hpp"

namespace dh::audio {

namespace {

// Swallows ALSA's messages.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// ALSA's own reporting is back once the output is open.
QuietBackendMessages::QuietBackendMessages() { snd_lib_error_set_handler(quietAlsa); }
QuietBackendMessages::~QuietBackendMessages() { snd_lib_error_set_handler(nullptr); }

}  // namespace dh::audio
