/*
 * Turns the system button's BN_CLICKED into ClickReceived. Press sends BM_CLICK, so the window
 * notifies its form as for a mouse click, and the form's WM_COMMAND handling leads back to
 * Notified.
 */
#include "components/win32/Win32ClickPeer.h"

Win32ClickPeer::Win32ClickPeer(ClickEvents& events, Win32FormPeer& form, DWORD style)
    : Win32ControlPeer(events, form, "BUTTON", style)
    , m_events(events)
{
}

bool Win32ClickPeer::Notified(WORD code)
{
    // False leaves other codes to the form's default handling.
    if (code != BN_CLICKED)
        return false;
    m_events.ClickReceived();
    return true;
}

void Win32ClickPeer::Press()
{
    ::SendMessageA(Handle(), BM_CLICK, 0, 0);
}

void Win32ClickPeer::SetChecked(bool checked)
{
    // A push button has no such state, and takes no notice.
    ::SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
