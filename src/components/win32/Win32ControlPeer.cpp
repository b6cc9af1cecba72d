/*
 * Creates a control's child window and ties it to its peer by two pointers: the user data, which
 * FromWindow reads so that the form can pass on notifications and layout, and the subclass's
 * reference data, through which focus is reported. The form's window must exist before a peer is
 * constructed. Bounds are kept unscrolled, so Place can run again whenever the form's scroll
 * position changes.
 */
#include "components/win32/Win32ControlPeer.h"

#include "components/ControlKinds.h"
#include "components/Exception.h"
#include "components/win32/Win32FormPeer.h"

#include <commctrl.h>

// The windows of the system's control classes leave their user data to the
// program: there the window finds its peer.
Win32ControlPeer::Win32ControlPeer(ControlEvents& events, Win32FormPeer& form, const char* windowClass,
                                   DWORD style)
    : m_events(events)
    , m_form(form)
{
    // The window starts with no size, visible and a tab stop; SetBounds, SetVisible and SetTabStop
    // change that later.
    m_window = ::CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0,
                                 form.Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!m_window)
        throw EOutOfResources("Error creating window");
    ::SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Every kind takes the focus the same way, whatever its class tells the
    // form of it.
    if (!::SetWindowSubclass(m_window, Subclassed, 0, reinterpret_cast<DWORD_PTR>(this))) {
        ::DestroyWindow(m_window);
        // A constructor that throws gets no destructor call, so the window had to be destroyed by
        // hand first.
        throw EOutOfResources("Error creating window");
    }
    // The controls show the window's font.
    ::SendMessageA(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(form.FontHandle()), FALSE);
}

// The subclass and the user data go first, so messages sent while the window is being destroyed
// find no peer.
Win32ControlPeer::~Win32ControlPeer()
{
    ::RemoveWindowSubclass(m_window, Subclassed, 0);
    ::SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
    ::DestroyWindow(m_window);
}

LRESULT CALLBACK Win32ControlPeer::Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR peer)
{
    const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
    // Once the class has taken the focus: the form may move it on from here.
    if (message == WM_SETFOCUS)
        reinterpret_cast<Win32ControlPeer*>(peer)->m_events.FocusReceived();
    return result;
}

Win32ControlPeer* Win32ControlPeer::FromWindow(HWND window)
{
    // The user data is zero before the constructor sets it and after the destructor clears it,
    // which gives null as well.
    return window ? reinterpret_cast<Win32ControlPeer*>(::GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

void Win32ControlPeer::Place()
{
    // Asked afresh on each call, as the form may have scrolled since the bounds were set.
    const RECT place = m_form.Place(m_bounds);
    ::SetWindowPos(m_window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32ControlPeer::SetBounds(const Bounds& bounds)
{
    // Kept because the form calls Place without passing any bounds.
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

// SW_SHOWNA shows the window without activating it.
void Win32ControlPeer::SetVisible(bool visible)
{
    ::ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ControlPeer::SetTabStop(bool tabStop)
{
    // The style is read from the window, not remembered, because the system keeps the visible and
    // disabled states in the same bits.
    const LONG_PTR style = ::GetWindowLongPtrA(m_window, GWL_STYLE);
    ::SetWindowLongPtrA(m_window, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
}

void Win32ControlPeer::Focus()
{
    ::SetFocus(m_window);
}

std::unique_ptr<ControlPeer> CreateControlPeer(const std::string& kind, ControlEvents& events, FormPeer& form)
{
    return ControlKinds<Win32FormPeer>::Make(kind, events, form);
}
