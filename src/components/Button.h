#pragma once

#include "components/WinControl.h"

// A push button. While it is its form's active control it is the default
// button: Enter presses it, and it is drawn with the heavy frame. Pressing it,
// by the mouse, Space or Enter, calls OnClick.
class TButton final : public TWinControl, public ButtonEvents {
public:
    explicit TButton(TComponent& owner);

    void SetOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }

    // Shows the button pressed, as a click would; the click then comes back
    // through ClickReceived.
    void Press();
    void ClickReceived() override;

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    void ActiveChanged(bool active) override;

private:
    // The same peer that the control holds, as a button's.
    ButtonPeer* m_peer = nullptr;
    TNotifyEvent m_onClick;
};
