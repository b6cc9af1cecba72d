#pragma once

#include <functional>

// Calls `onEnd` from the event loop when the user's session ends and the
// program is asked to stop: on SIGTERM or SIGHUP.
void WatchSessionEnd(std::function<void()> onEnd);
