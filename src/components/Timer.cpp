#include "components/Timer.h"

#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/Form.h"
#include "components/PlatformTimer.h"
#include "components/PropertyTable.h"

#include <QObject>
#include <QTimerEvent>

// The timer's own receiver of timer events, hidden from everything else.
class TimerWindow final : public QObject {
public:
    explicit TimerWindow(TTimer& timer) : m_timer(timer) { }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == m_timer.m_timerId)
            m_timer.Timer();
    }

private:
    TTimer& m_timer;
};

TTimer::TTimer(TComponent& owner)
    : TComponent(&owner)
    , m_window(std::make_unique<TimerWindow>(*this))
{
}

TTimer::~TTimer()
{
    m_enabled = false;
    UpdateTimer();
}

void TTimer::SetInterval(std::chrono::milliseconds interval)
{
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

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    m_onTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    if (m_timerId != 0) {
        PlatformKillTimer(*m_window, m_timerId);
        m_timerId = 0;
    }
    if (m_interval.count() > 0 && m_enabled && m_onTimer) {
        m_timerId = PlatformSetTimer(*m_window, m_interval);
        if (m_timerId == 0)
            throw EOutOfResources("Not enough timers available");
    }
}

void TTimer::Timer()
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
