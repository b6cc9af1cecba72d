#pragma once

#include "components/win32/Win32ControlPeer.h"

// A push button of the system's "BUTTON" class. It tells its form when it is
// clicked and when it takes the focus (BS_NOTIFY).
class Win32ButtonPeer final : public Win32ControlPeer, public ButtonPeer {
public:
    Win32ButtonPeer(ButtonEvents& events, Win32FormPeer& form);

    bool Notified(WORD code) override;
    void SetDefault(bool isDefault) override;
    void Press() override;

private:
    ButtonEvents& m_events;
};
