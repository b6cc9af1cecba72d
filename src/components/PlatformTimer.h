#pragma once

#include <chrono>

class QObject;

// The window system's periodic timers. Each expiry reaches `window` as a timer
// event through the event loop; expiries that are not taken in time merge into
// one. A build picks one implementation: platform_timer_qt.cpp for the
// program, platform_timer_refused.cpp for a build that shows what happens when
// the window system has no timers left.

// Starts a periodic timer and returns its id, or 0 when the request is refused.
int PlatformSetTimer(QObject& window, std::chrono::milliseconds interval);

void PlatformKillTimer(QObject& window, int id);
