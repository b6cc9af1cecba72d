#include "components/Peers.h"
#include "components/Timer.h"

#include <QObject>
#include <QTimerEvent>

namespace {

// The timer's own receiver of timer events, hidden from everything else.
class QtTimerPeer final : public QObject, public TimerPeer {
public:
    explicit QtTimerPeer(TTimer& timer) : m_timer(timer) { }

    bool Start(std::chrono::milliseconds interval) override
    {
        // A precise timer keeps the ticks a whole interval apart; a coarse one
        // may drift by 5 %, which would show as a late indicator.
        m_id = startTimer(interval, Qt::PreciseTimer);
        return m_id != 0;
    }

    void Stop() override
    {
        if (m_id != 0)
            killTimer(m_id);
        m_id = 0;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == m_id)
            m_timer.Expired();
    }

private:
    TTimer& m_timer;
    int m_id = 0;
};

}

std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer)
{
    return std::make_unique<QtTimerPeer>(timer);
}
