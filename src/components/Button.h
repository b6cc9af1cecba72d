#pragma once

#include "components/ButtonControl.h"

// A push button. While it is its form's active control it is the default
// button: Enter presses it, and it is drawn with the heavy frame.
class TButton final : public TButtonControl {
public:
    explicit TButton(TComponent& owner);

protected:
    void ActiveChanged(bool active) override;
    bool EnterPressed() override;

private:
    // The same peer that the control holds, as a push button's.
    ButtonPeer* m_peer = nullptr;
};
