#pragma once

#include "components/WinControl.h"

class ButtonPeer;

// A push button. While it is its form's active control it is the default
// button: Enter presses it, and it is drawn with the heavy frame. Pressing it,
// by the mouse, Space or Enter, calls OnClick.
class TButton final : public TWinControl {
public:
    explicit TButton(TComponent& owner);

    void SetOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }

    // Shows the button pressed, as a click would; the click then comes back
    // through ClickReceived.
    void Press();
    // The peer saw the button pressed.
    void ClickReceived();

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    void ActiveChanged(bool active) override;

private:
    ButtonPeer& Peer() const;

    TNotifyEvent m_onClick;
};
