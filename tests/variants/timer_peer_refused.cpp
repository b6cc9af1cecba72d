// A window system that has run out of timers: every request is refused. A
// build links this in place of its backend's timer to show what start-up
// does then.
#include "components/Peers.h"

namespace {

class RefusedTimerPeer final : public TimerPeer {
public:
    bool Start(std::chrono::milliseconds) override { return false; }
    void Stop() override { }
};

}

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents&)
{
    return std::make_unique<RefusedTimerPeer>();
}
