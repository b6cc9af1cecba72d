#pragma once

#include "components/win32/Win32ControlPeer.h"

// What the peer of every kind of control that clicks does alike on Win32: a
// window of the system's "BUTTON" class, in the style of its kind, whose click
// (BN_CLICKED) is reported, and which Press() clicks as the user would.
class Win32ClickPeer : public Win32ControlPeer, public virtual ClickPeer {
public:
    using Events = ClickEvents;

    Win32ClickPeer(ClickEvents& events, Win32FormPeer& form, DWORD style);

    bool Notified(WORD code) override;
    void Press() override;
    void SetChecked(bool checked) override;

private:
    ClickEvents& m_events;
};
