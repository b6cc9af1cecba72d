#pragma once

// The long-run benches' timers: the platform's own timer peer, a hundred
// times faster, so that ten thousand ticks take under two minutes instead of
// three hours. A bench links a factory that makes one in place of the
// program's own (memory/fast_timer_qt.cpp, win32/fast_timer_win32.cpp).

#include "components/Peers.h"

#include <algorithm>

template<typename PlatformTimer>
class FastTimerPeer final : public TimerPeer {
public:
    explicit FastTimerPeer(TimerEvents& events) : m_timer(events) { }

    bool Start(std::chrono::milliseconds interval) override
    {
        return m_timer.Start(std::max(interval / 100, std::chrono::milliseconds(1)));
    }
    void Stop() override { m_timer.Stop(); }

private:
    PlatformTimer m_timer;
};
