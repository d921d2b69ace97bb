/*
 * Merges a frame's requests into one deadline, which TakeSleep turns into a duration and then
 * clears.
 */
#include "client/idlewait.hpp"

#include <algorithm>

namespace dh::client {

void IdleWait::NothingChangesUntil(double time) {
  until = requested ? std::min(until, time) : time;
  requested = true;
}

double IdleWait::TakeSleep(double now, bool replaying, bool actionHeld) {
  const bool sleep = requested && !cancelled && !replaying && !actionHeld;
  // An infinite deadline stays infinite; one already past gives 0.
  const double seconds = sleep ? std::max(0.0, until - now) : 0.0;
  requested = false;
  cancelled = false;
  until = kUntilInput;
  return seconds;
}

}  // namespace dh::client
