// The long-run bench's timers: flagwatch.exe's own (Win32TimerPeer.cpp,
// compiled a second time with its factory renamed CreateWin32TimerPeer), a
// hundred times faster, so that ten thousand ticks take under two minutes
// instead of three hours. Linked in place of the program's timer factory, as
// bench/memory/fast_timer_qt.cpp is on Linux.
#include "components/Peers.h"

#include <algorithm>

std::unique_ptr<TimerPeer> CreateWin32TimerPeer(TTimer& timer);

namespace {

class FastTimerPeer final : public TimerPeer {
public:
    explicit FastTimerPeer(TTimer& timer) : m_timer(CreateWin32TimerPeer(timer)) { }

    bool Start(std::chrono::milliseconds interval) override
    {
        return m_timer->Start(std::max(interval / 100, std::chrono::milliseconds(1)));
    }
    void Stop() override { m_timer->Stop(); }

private:
    std::unique_ptr<TimerPeer> m_timer;
};

}

std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer)
{
    return std::make_unique<FastTimerPeer>(timer);
}
