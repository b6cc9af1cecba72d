#pragma once

#include "components/Peers.h"

#include <QObject>

class TTimer;

// The timer's own receiver of Qt's timer events, hidden from everything else.
class QtTimerPeer final : public QObject, public TimerPeer {
public:
    explicit QtTimerPeer(TTimer& timer) : m_timer(timer) { }

    bool Start(std::chrono::milliseconds interval) override;
    void Stop() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TTimer& m_timer;
    int m_id = 0;
};
