#include "components/win32/Win32TimerPeer.h"

#include "components/win32/WindowClass.h"

namespace {

constexpr char TimerWindowClass[] = "TTimerWindow";
constexpr UINT_PTR TimerId = 1;

}

Win32TimerPeer::Win32TimerPeer(TimerEvents& events)
    : m_events(events)
{
    RegisterWindowClass(TimerWindowClass, &WindowProc);
    // A message-only window: never shown, and no top-level window that a
    // report would have to disable.
    m_window = ::CreateWindowExA(0, TimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleA(nullptr), this);
}

Win32TimerPeer::~Win32TimerPeer()
{
    if (m_window) {
        ::KillTimer(m_window, TimerId);
        ::DestroyWindow(m_window);
    }
}

bool Win32TimerPeer::Start(std::chrono::milliseconds interval)
{
    return m_window && ::SetTimer(m_window, TimerId, static_cast<UINT>(interval.count()), nullptr) != 0;
}

void Win32TimerPeer::Stop()
{
    if (m_window)
        ::KillTimer(m_window, TimerId);
}

LRESULT CALLBACK Win32TimerPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* peer = OwnerOfWindow<Win32TimerPeer>(window, message, lParam);
    if (message != WM_TIMER || wParam != TimerId || !peer)
        return ::DefWindowProcA(window, message, wParam, lParam);
    // The handler runs dispatched: nothing it raises comes back here.
    peer->m_events.Expired();
    return 0;
}
