/*
 * Empty definitions satisfy the linker, so callers need no platform check.
 */
#include "audio/quietbackend.hpp"

namespace dh::audio {

QuietBackendMessages::QuietBackendMessages() = default;
QuietBackendMessages::~QuietBackendMessages() = default;

}  // namespace dh::audio
