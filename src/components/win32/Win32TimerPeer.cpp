#include "components/Peers.h"
#include "components/Timer.h"
#include "components/win32/Win32Peers.h"

namespace {

constexpr char TimerWindowClass[] = "TTimerWindow";
constexpr UINT_PTR TimerId = 1;

// A timer of the window system: SetTimer on a hidden window of the timer's
// own, each expiry a WM_TIMER through the message loop. The system merges
// expiries that wait into one message.
class Win32TimerPeer final : public TimerPeer {
public:
    explicit Win32TimerPeer(TTimer& timer)
        : m_timer(timer)
    {
        RegisterWindowClass(TimerWindowClass, &WindowProc);
        // A message-only window: never shown, and no top-level window that a
        // report would have to disable.
        m_window = ::CreateWindowExA(0, TimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleA(nullptr), this);
    }

    ~Win32TimerPeer() override
    {
        if (m_window) {
            ::KillTimer(m_window, TimerId);
            ::DestroyWindow(m_window);
        }
    }

    bool Start(std::chrono::milliseconds interval) override
    {
        return m_window && ::SetTimer(m_window, TimerId, static_cast<UINT>(interval.count()), nullptr) != 0;
    }

    void Stop() override
    {
        if (m_window)
            ::KillTimer(m_window, TimerId);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* peer = OwnerOfWindow<Win32TimerPeer>(window, message, lParam);
        if (message != WM_TIMER || wParam != TimerId || !peer)
            return ::DefWindowProcA(window, message, wParam, lParam);
        // The handler runs dispatched: nothing it raises comes back here.
        peer->m_timer.Expired();
        return 0;
    }

    TTimer& m_timer;
    HWND m_window = nullptr;
};

}

std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer)
{
    return std::make_unique<Win32TimerPeer>(timer);
}
