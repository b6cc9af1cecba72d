#pragma once

#include <functional>

// The user's session ends and the program is asked to stop: on SIGTERM or
// SIGHUP.
//
// HoldSessionEndSignals() must come before the toolkit starts any thread:
// the signals are held back from every thread from then on, so that none of
// them is taken by the default action, which ends the program at once with
// no exit code of its own. WatchSessionEnd() then calls `onEnd` from the
// event loop, in any loop that runs, for each signal that came, also for one
// that came before it was called.
void HoldSessionEndSignals();
void WatchSessionEnd(std::function<void()> onEnd);
