// Wakes on Qt: a queued call into the main thread, posted to a receiver that
// lives there. Qt takes posted events from any thread, and drops those still
// queued for a receiver when the receiver goes.
#include "components/Peers.h"

#include <QObject>

namespace {

class QtWakePeer final : public WakePeer {
public:
    explicit QtWakePeer(WakeEvents& events) : m_events(events) { }

    void Wake() override
    {
        QMetaObject::invokeMethod(&m_receiver, [this] { m_events.Woken(); }, Qt::QueuedConnection);
    }

private:
    WakeEvents& m_events;
    QObject m_receiver;
};

}

std::unique_ptr<WakePeer> CreateWakePeer(WakeEvents& events)
{
    return std::make_unique<QtWakePeer>(events);
}
