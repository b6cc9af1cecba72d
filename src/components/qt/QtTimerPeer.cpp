#include "components/qt/QtTimerPeer.h"

#include <QTimerEvent>

bool QtTimerPeer::Start(std::chrono::milliseconds interval)
{
    // A precise timer keeps the ticks a whole interval apart; a coarse one may
    // drift by 5 %, which would show as a late indicator.
    m_id = startTimer(interval, Qt::PreciseTimer);
    return m_id != 0;
}

void QtTimerPeer::Stop()
{
    if (m_id != 0)
        killTimer(m_id);
    m_id = 0;
}

void QtTimerPeer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_id)
        m_events.Expired();
}
