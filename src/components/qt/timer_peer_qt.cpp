// The program's timers are Qt's.
#include "components/qt/QtTimerPeer.h"

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events)
{
    return std::make_unique<QtTimerPeer>(events);
}
