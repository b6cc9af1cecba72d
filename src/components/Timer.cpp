/*
 * Keeps a peer timer in step with the interval, the enabled flag and the handler. Each setter
 * stores its value and then calls UpdateTimer(), which stops the peer and starts it again only
 * when all three allow it. Expiries come back through Expired(), which runs the handler inside
 * Dispatch().
 */
#include "components/Timer.h"

#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/Form.h"
#include "components/PropertyTable.h"

TTimer::TTimer(TComponent& owner)
    : TComponent(&owner)
    , m_peer(CreateTimerPeer(*this))
{
}

TTimer::~TTimer()
{
    m_peer->Stop();
}

void TTimer::SetInterval(std::chrono::milliseconds interval)
{
    // An unchanged value leaves the running period alone instead of starting it afresh.
    if (interval == m_interval)
        return;
    m_interval = interval;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateTimer();
}

// Handlers are not compared, so setting one restarts the period, and an empty one stops the timer.
void TTimer::SetOnTimer(TNotifyEvent handler)
{
    m_onTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // Whatever ran before is cancelled first; cancelling nothing is harmless.
    m_peer->Stop();
    // The new value is already stored when this throws, and the timer stays stopped.
    if (m_interval.count() > 0 && m_enabled && m_onTimer && !m_peer->Start(m_interval))
        throw EOutOfResources("Not enough timers available");
}

void TTimer::Expired()
{
    Dispatch([this] {
        if (m_onTimer)
            m_onTimer(this);
    });
}

void TTimer::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TTimer> properties {
        { "Interval", [](TTimer& t, const PropertyValue& v) { t.SetInterval(std::chrono::milliseconds(v.Int())); } },
        { "Enabled", [](TTimer& t, const PropertyValue& v) { t.SetEnabled(v.Bool()); } },
        { "OnTimer", [](TTimer& t, const PropertyValue& v) { t.SetOnTimer(v.root.FindMethod(v.String())); } },
        // Where the timer was placed when the form was laid out; nothing at run time.
        { "Left", [](TTimer&, const PropertyValue& v) { (void)v.Int(); } },
        { "Top", [](TTimer&, const PropertyValue& v) { (void)v.Int(); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TComponent::SetProperty(name, value);
}
