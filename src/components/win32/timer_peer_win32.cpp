// The program's timers are the window system's.
#include "components/win32/Win32TimerPeer.h"

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events)
{
    return std::make_unique<Win32TimerPeer>(events);
}
