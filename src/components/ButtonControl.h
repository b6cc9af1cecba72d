#pragma once

#include "components/WinControl.h"

// What every control that clicks shares: a push button, a check box. Pressing
// it, by the mouse, Space or Press(), calls OnClick, unless a report stands.
// It may show a state of its own, checked or not, kept here; a kind that has
// it makes Checked public, and what a click does to it is the kind's
// (Clicked).
class TButtonControl : public TWinControl, public ClickEvents {
public:
    void SetOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }

    // Shows the control pressed, as a click would; the click then comes back
    // through ClickReceived.
    void Press();
    void ClickReceived() final;

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    explicit TButtonControl(TComponent& owner);

    // Makes the peer of the class `kind` (see TWinControl::MakePeer).
    template<typename Peer>
    Peer& MakeClickPeer(const std::string& kind)
    {
        Peer& peer = MakePeer<Peer>(kind);
        m_peer = &peer;
        return peer;
    }

    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);

    // A click taken, before OnClick is called.
    virtual void Clicked() { }

private:
    // The same peer that the control holds, as a clicking control's.
    ClickPeer* m_peer = nullptr;
    TNotifyEvent m_onClick;
    bool m_checked = false;
};
