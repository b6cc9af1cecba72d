#pragma once

#include "components/Component.h"
#include "components/Peers.h"

#include <chrono>
#include <memory>

// Calls OnTimer once per interval on the thread that runs the event loop, while
// it is enabled, has a non-zero interval and has a handler. Any change of those
// three re-arms it; a refused timer raises EOutOfResources. A failure that
// escapes OnTimer is handed to the failure handler and the timer runs on.
// Freeing the timer stops it, so no call comes after that.
class TTimer final : public TComponent, public TimerEvents {
public:
    explicit TTimer(TComponent& owner);
    ~TTimer() override;

    std::chrono::milliseconds Interval() const { return m_interval; }
    void SetInterval(std::chrono::milliseconds interval);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    void SetOnTimer(TNotifyEvent handler);
    TimerPeer& Peer() const { return *m_peer; }

    void Expired() override;

    void SetProperty(std::string_view name, const PropertyValue& value) override;

private:
    void UpdateTimer();

    std::unique_ptr<TimerPeer> m_peer;
    std::chrono::milliseconds m_interval { 1000 };
    bool m_enabled = true;
    TNotifyEvent m_onTimer;
};
