/*
 * Runs a form's top-level window: bounds, caption, font and scroll range are stored, so they can
 * be set before CreateHandle makes the window. Messages enter at WindowProc, which finds the peer
 * in the user data and hands them to HandleMessage; from there they go to the form's events, to a
 * control's Notified or to the scrolling code. UpdateScrollBars and Scroll change the shared
 * scroll offsets, which Place subtracts from a control's bounds, so both finish by placing the
 * controls again.
 */
#include "components/win32/Win32FormPeer.h"

#include "components/Exception.h"
#include "components/win32/DialogKeys.h"
#include "components/win32/Win32ControlPeer.h"
#include "components/win32/WindowClass.h"

#include <algorithm>

namespace {

// One step of the scroll arrows, in pixels.
constexpr int LineStep = 8;

// Calls `act` with the peer of every control on `form`, if it has a window
// yet. (Without one, the system would go through every top-level window.)
template<typename Act>
void ForEachControl(HWND form, Act act)
{
    if (!form)
        return;
    ::EnumChildWindows(
        form,
        [](HWND child, LPARAM context) -> BOOL {
            // The context points at the caller's `act`, which outlives the enumeration because
            // EnumChildWindows returns only when it is done.
            if (Win32ControlPeer* control = Win32ControlPeer::FromWindow(child))
                (*reinterpret_cast<Act*>(context))(*control);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&act));
}

}

HWND WindowOf(const FormPeer& form)
{
    // The cast is unchecked and relies on CreateFormPeer making this type.
    return static_cast<const Win32FormPeer&>(form).Handle();
}

Win32FormPeer::Win32FormPeer(FormEvents& events)
    : m_events(events)
{
}

Win32FormPeer::~Win32FormPeer()
{
    // With the user data cleared, WindowProc gives the messages of the destruction to the default
    // procedure instead of this peer.
    if (m_window) {
        ::SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        ::DestroyWindow(m_window);
    }
    // The font goes after the window, whose child controls draw with it.
    if (m_font)
        ::DeleteObject(m_font);
}

Win32FormPeer* Win32FormPeer::FromWindow(HWND window)
{
    // Only a window of this procedure holds a form peer in its user data.
    if (!window || reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC)) != &WindowProc)
        return nullptr;
    return reinterpret_cast<Win32FormPeer*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool Win32FormPeer::PreTranslateDialogKey(const MSG& message)
{
    const std::optional<TDialogKeyPress> press = DialogKeyOf(message);
    if (!press)
        return false;
    // A key message names the window with the focus, often a control; its root ancestor is the
    // form's window.
    Win32FormPeer* form = FromWindow(::GetAncestor(message.hwnd, GA_ROOT));
    return form && form->m_events.DialogKeyReceived(press->key, press->shift);
}

void Win32FormPeer::CreateHandle(const std::string& className)
{
    // A class brush may be a system colour index plus one, which keeps index 0 apart from a null
    // brush.
    RegisterWindowClass(className.c_str(), &WindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // The rectangle is the window's own, frame included. The window has no
    // owner yet: the shell gives the main form one.
    m_window = ::CreateWindowExA(0, className.c_str(), m_caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 m_bounds.left, m_bounds.top, m_bounds.width, m_bounds.height, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), this);
    if (!m_window)
        throw EOutOfResources("Error creating window");
    // A scroll range set before the window existed was only stored; the bars take it up now.
    UpdateScrollBars();
}

void Win32FormPeer::SetBounds(const Bounds& outer)
{
    m_bounds = outer;
    if (m_window)
        ::SetWindowPos(m_window, nullptr, outer.left, outer.top, outer.width, outer.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormPeer::SetCaption(const std::string& caption)
{
    m_caption = caption;
    if (m_window)
        ::SetWindowTextA(m_window, caption.c_str());
}

void Win32FormPeer::SetFont(const TFont& font)
{
    // The new font is made before the old one is touched, so a failure leaves the form and its
    // controls as they were.
    const HFONT created = ::CreateFontA(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic,
                                        font.underline, font.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                        font.name.c_str());
    if (!created)
        throw EOutOfResources("Error creating font");
    // Before the window exists this does nothing; controls made later take the font through
    // FontHandle.
    ForEachControl(m_window, [created](Win32ControlPeer& control) {
        ::SendMessageA(control.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    });
    // The controls have switched by now, so the old font can be deleted.
    if (m_font)
        ::DeleteObject(m_font);
    m_font = created;
}

int Win32FormPeer::TextHeight() const
{
    // The screen's context serves for measuring, so the form needs no window for it.
    const HDC screen = ::GetDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(screen, m_font);
    SIZE size {};
    ::GetTextExtentPoint32A(screen, "0", 1, &size);
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);
    return size.cy;
}

int Win32FormPeer::ScreenDensity() const
{
    const HDC screen = ::GetDC(nullptr);
    const int density = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return density;
}

void Win32FormPeer::SetScrollRange(int right, int bottom)
{
    m_rangeRight = right;
    m_rangeBottom = bottom;
    UpdateScrollBars();
}

void Win32FormPeer::Show(TWindowState state)
{
    switch (state) {
    case TWindowState::wsMaximized:
        ::ShowWindow(m_window, SW_SHOWMAXIMIZED);
        break;
    // Minimised this way, the window does not take the activation from the one that has it.
    case TWindowState::wsMinimized:
        ::ShowWindow(m_window, SW_SHOWMINNOACTIVE);
        break;
    case TWindowState::wsNormal:
        ::ShowWindow(m_window, SW_SHOWNORMAL);
        break;
    }
}

void Win32FormPeer::ShowAgain()
{
    // Hidden, the window kept its place, size and state.
    ::ShowWindow(m_window, SW_SHOW);
    ::SetActiveWindow(m_window);
}

void Win32FormPeer::Hide()
{
    if (m_window)
        ::ShowWindow(m_window, SW_HIDE);
}

bool Win32FormPeer::IsVisible() const
{
    return m_window && ::IsWindowVisible(m_window);
}

bool Win32FormPeer::IsActive() const
{
    // GetActiveWindow looks only at windows of the calling thread.
    return m_window && ::GetActiveWindow() == m_window;
}

void Win32FormPeer::FocusWindow()
{
    ::SetFocus(m_window);
}

RECT Win32FormPeer::Place(const Bounds& bounds) const
{
    // Both edges move by the same offset, so the size stays: with m_scrollY at 30, a top of 100
    // and a bottom of 125 become 70 and 95.
    return { bounds.left - m_scrollX, bounds.top - m_scrollY, bounds.Right() - m_scrollX, bounds.Bottom() - m_scrollY };
}

void Win32FormPeer::PlaceControls()
{
    ForEachControl(m_window, [](Win32ControlPeer& control) { control.Place(); });
}

void Win32FormPeer::UpdateScrollBars()
{
    // SetScrollInfo can show or hide a bar, which resizes the client area and sends WM_SIZE back
    // here before it returns. The flag turns that nested call away.
    if (!m_window || m_updatingScrollBars)
        return;
    m_updatingScrollBars = true;
    // A bar that appears narrows the client area, which may call for the
    // other one: the second round settles that.
    for (int round = 0; round < 2; ++round) {
        RECT client {};
        ::GetClientRect(m_window, &client);
        const auto setBar = [this](int bar, int range, int page, int& position) {
            // The furthest position leaves the last page in view. A range of 500 with a page of
            // 200 allows up to 300; if the client area grows to 450, a position of 300 is pulled
            // back to 50, and to 0 once everything fits.
            position = std::clamp(position, 0, std::max(0, range - page));
            SCROLLINFO info {};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            // The system counts nMax as part of the range, so 500 pixels run from 0 to 499. A page
            // of 500 or more then covers it all, and the system hides the bar.
            info.nMax = std::max(0, range - 1);
            info.nPage = static_cast<UINT>(std::max(0, page));
            info.nPos = position;
            ::SetScrollInfo(m_window, bar, &info, TRUE);
        };
        setBar(SB_HORZ, m_rangeRight, client.right, m_scrollX);
        setBar(SB_VERT, m_rangeBottom, client.bottom, m_scrollY);
    }
    m_updatingScrollBars = false;
    // The clamping may have changed the offsets, so the controls can move although nobody
    // scrolled.
    PlaceControls();
}

void Win32FormPeer::Scroll(int bar, WPARAM request)
{
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    // SIF_ALL also fetches nTrackPos, the full thumb position while it is dragged; the message
    // itself carries only 16 bits of it.
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_window, bar, &info);
    int position = info.nPos;
    switch (LOWORD(request)) {
    case SB_LINEUP: position -= LineStep; break;
    case SB_LINEDOWN: position += LineStep; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
    }
    // The same limit as in UpdateScrollBars, from the system's inclusive maximum: 499 - 200 + 1 =
    // 300. SB_BOTTOM asks for 499 and lands there too.
    position = std::clamp(position, 0, std::max(0, info.nMax - static_cast<int>(info.nPage) + 1));
    if (position == info.nPos)
        return;
    // With SIF_POS alone, the range and the page stay as they are.
    info.fMask = SIF_POS;
    info.nPos = position;
    ::SetScrollInfo(m_window, bar, &info, TRUE);
    (bar == SB_HORZ ? m_scrollX : m_scrollY) = position;
    PlaceControls();
    ::InvalidateRect(m_window, nullptr, TRUE);
}

LRESULT CALLBACK Win32FormPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The user data holds the peer from WM_NCCREATE on, but m_window stays null until
    // CreateWindowExA returns. Messages sent during the creation therefore get the default
    // handling, as HandleMessage needs m_window.
    auto* peer = OwnerOfWindow<Win32FormPeer>(window, message, lParam);
    if (!peer || !peer->m_window)
        return ::DefWindowProcA(window, message, wParam, lParam);
    return GuardedWindowProc(window, message, wParam, lParam,
                             [&] { return peer->HandleMessage(message, wParam, lParam); });
}

// A return of 0 ends a message here; a break passes it on to the default procedure.
LRESULT Win32FormPeer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A nonzero high word means that the window is minimised; that case and deactivation are left
    // to the default.
    case WM_ACTIVATE:
        // The form decides which control takes the focus; the default would
        // put it on the window itself.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
            m_events.ActivationReceived();
            return 0;
        }
        break;
    case WM_CLOSE:
        // The default would destroy the window at once; this way the form has the say.
        m_events.CloseRequested();
        return 0;
    case WM_COMMAND:
        // Sent by a control on this form, which is a child of its window.
        if (const auto child = reinterpret_cast<HWND>(lParam); child && ::GetParent(child) == m_window) {
            // Commands from menus and accelerators carry no window in lParam and do not get this
            // far.
            Win32ControlPeer* control = Win32ControlPeer::FromWindow(child);
            if (control && control->Notified(HIWORD(wParam)))
                return 0;
        }
        break;
    case WM_SIZE:
        UpdateScrollBars();
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A scroll bar control would send its own handle in lParam; zero stands for the window's
        // own bars.
        if (lParam == 0) {
            Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, wParam);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits for itself, so they are masked off: 0xF022 still
        // counts as SC_MINIMIZE, 0xF020. When the form answers false, the window minimises itself.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && m_events.MinimizeRequested())
            return 0;
        break;
    }
    return ::DefWindowProcA(m_window, message, wParam, lParam);
}

std::unique_ptr<FormPeer> CreateFormPeer(FormEvents& events)
{
    return std::make_unique<Win32FormPeer>(events);
}
