// The long-run bench's timers: the window system's, a hundred times faster,
// so that ten thousand ticks take under two minutes instead of three hours.
// Linked in place of the program's own timer factory, as
// bench/memory/fast_timer_qt.cpp is on Linux.
#include "components/win32/Win32TimerPeer.h"

#include <algorithm>

namespace {

class FastTimerPeer final : public TimerPeer {
public:
    explicit FastTimerPeer(TimerEvents& events) : m_timer(events) { }

    bool Start(std::chrono::milliseconds interval) override
    {
        return m_timer.Start(std::max(interval / 100, std::chrono::milliseconds(1)));
    }
    void Stop() override { m_timer.Stop(); }

private:
    Win32TimerPeer m_timer;
};

}

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events)
{
    return std::make_unique<FastTimerPeer>(events);
}
