// The memory bench's timers: Qt's, a hundred times faster.
#include "../FastTimer.h"
#include "components/qt/QtTimerPeer.h"

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events)
{
    return std::make_unique<FastTimerPeer<QtTimerPeer>>(events);
}
