#pragma once

#include "components/Peers.h"

#include <QObject>

// A timer of Qt's: the peer is the receiver of its timer events, hidden from
// everything else.
class QtTimerPeer final : public QObject, public TimerPeer {
public:
    explicit QtTimerPeer(TimerEvents& events) : m_events(events) { }

    bool Start(std::chrono::milliseconds interval) override;
    void Stop() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TimerEvents& m_events;
    int m_id = 0;
};
