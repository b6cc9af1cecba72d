// The long-run bench's timers: the window system's, a hundred times faster.
#include "../FastTimer.h"
#include "components/win32/Win32TimerPeer.h"

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events)
{
    return std::make_unique<FastTimerPeer<Win32TimerPeer>>(events);
}
