#pragma once
// While one of these lives, the sound system's backends keep their own messages to themselves
// (on the desktop ALSA, which OpenAL Soft probes, prints lines about every card it cannot find).
// The browser's sound output has no such backend: there it does nothing.

namespace dh::audio {

class QuietBackendMessages {
 public:
  QuietBackendMessages();
  ~QuietBackendMessages();
  QuietBackendMessages(const QuietBackendMessages&) = delete;
  QuietBackendMessages& operator=(const QuietBackendMessages&) = delete;
};

}  // namespace dh::audio
