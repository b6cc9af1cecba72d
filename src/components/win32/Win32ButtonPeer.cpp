#include "components/win32/Win32ButtonPeer.h"

#include "components/Button.h"
#include "components/Exception.h"
#include "components/win32/Win32FormPeer.h"

Win32ButtonPeer::Win32ButtonPeer(TButton& button, Win32FormPeer& form)
    : m_button(button)
    , m_form(form)
{
    m_window = ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY,
                                 0, 0, 0, 0, form.Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!m_window)
        throw EOutOfResources("Error creating window");
    // The buttons show the window's font.
    ::SendMessageA(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(form.FontHandle()), FALSE);
    m_form.AddControl(*this);
}

Win32ButtonPeer::~Win32ButtonPeer()
{
    m_form.RemoveControl(*this);
    ::DestroyWindow(m_window);
}

void Win32ButtonPeer::Place()
{
    const RECT place = m_form.Place(m_button.BoundsRect());
    ::SetWindowPos(m_window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32ButtonPeer::SetBounds(const Bounds&)
{
    Place();
}

void Win32ButtonPeer::SetCaption(const std::string& caption)
{
    ::SetWindowTextA(m_window, caption.c_str());
}

void Win32ButtonPeer::SetEnabled(bool enabled)
{
    ::EnableWindow(m_window, enabled);
}

void Win32ButtonPeer::SetVisible(bool visible)
{
    ::ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ButtonPeer::SetTabStop(bool tabStop)
{
    const LONG_PTR style = ::GetWindowLongPtrA(m_window, GWL_STYLE);
    ::SetWindowLongPtrA(m_window, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
}

void Win32ButtonPeer::Focus()
{
    ::SetFocus(m_window);
}

void Win32ButtonPeer::SetDefault(bool isDefault)
{
    ::SendMessageA(m_window, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Win32ButtonPeer::Press()
{
    ::SendMessageA(m_window, BM_CLICK, 0, 0);
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer& form)
{
    return std::make_unique<Win32ButtonPeer>(button, static_cast<Win32FormPeer&>(form));
}
