#include "components/win32/Win32ButtonPeer.h"

#include "components/win32/Win32FormPeer.h"

Win32ButtonPeer::Win32ButtonPeer(ButtonEvents& events, Win32FormPeer& form)
    : Win32ControlPeer(form, "BUTTON", BS_PUSHBUTTON | BS_NOTIFY)
    , m_events(events)
{
}

bool Win32ButtonPeer::Notified(WORD code)
{
    switch (code) {
    case BN_CLICKED:
        m_events.ClickReceived();
        return true;
    case BN_SETFOCUS:
        m_events.FocusReceived();
        return true;
    }
    return false;
}

void Win32ButtonPeer::SetDefault(bool isDefault)
{
    ::SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Win32ButtonPeer::Press()
{
    ::SendMessageA(Handle(), BM_CLICK, 0, 0);
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(ButtonEvents& events, FormPeer& form)
{
    return std::make_unique<Win32ButtonPeer>(events, static_cast<Win32FormPeer&>(form));
}
