#include "components/win32/Win32ControlPeer.h"

#include "components/Exception.h"
#include "components/win32/Win32FormPeer.h"

// The windows of the system's control classes leave their user data to the
// program: there the window finds its peer.
Win32ControlPeer::Win32ControlPeer(Win32FormPeer& form, const char* windowClass, DWORD style)
    : m_form(form)
{
    m_window = ::CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0,
                                 form.Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!m_window)
        throw EOutOfResources("Error creating window");
    ::SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The controls show the window's font.
    ::SendMessageA(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(form.FontHandle()), FALSE);
}

Win32ControlPeer::~Win32ControlPeer()
{
    ::SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
    ::DestroyWindow(m_window);
}

Win32ControlPeer* Win32ControlPeer::FromWindow(HWND window)
{
    return window ? reinterpret_cast<Win32ControlPeer*>(::GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

void Win32ControlPeer::Place()
{
    const RECT place = m_form.Place(m_bounds);
    ::SetWindowPos(m_window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32ControlPeer::SetBounds(const Bounds& bounds)
{
    m_bounds = bounds;
    Place();
}

void Win32ControlPeer::SetCaption(const std::string& caption)
{
    ::SetWindowTextA(m_window, caption.c_str());
}

void Win32ControlPeer::SetEnabled(bool enabled)
{
    ::EnableWindow(m_window, enabled);
}

void Win32ControlPeer::SetVisible(bool visible)
{
    ::ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ControlPeer::SetTabStop(bool tabStop)
{
    const LONG_PTR style = ::GetWindowLongPtrA(m_window, GWL_STYLE);
    ::SetWindowLongPtrA(m_window, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
}

void Win32ControlPeer::Focus()
{
    ::SetFocus(m_window);
}
