// Wakes on Win32: a message posted to a hidden window of the peer's own, which
// the message loop (or a report's modal loop) dispatches on the main thread.
// PostMessage may be called from any thread; messages still queued for the
// window when it is destroyed are dropped.
#include "components/Exception.h"
#include "components/Peers.h"
#include "components/win32/WindowClass.h"

namespace {

constexpr char WakeWindowClass[] = "TWakeWindow";
constexpr UINT WakeMessage = WM_APP + 1;

class Win32WakePeer final : public WakePeer {
public:
    explicit Win32WakePeer(WakeEvents& events)
        : m_events(events)
    {
        RegisterWindowClass(WakeWindowClass, &WindowProc);
        // A message-only window: never shown, never disabled by a report.
        m_window = ::CreateWindowExA(0, WakeWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleA(nullptr), this);
        if (!m_window)
            throw EOutOfResources("Error creating window");
    }

    ~Win32WakePeer() override { ::DestroyWindow(m_window); }

    void Wake() override { ::PostMessageA(m_window, WakeMessage, 0, 0); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* peer = OwnerOfWindow<Win32WakePeer>(window, message, lParam);
        if (message != WakeMessage || !peer)
            return ::DefWindowProcA(window, message, wParam, lParam);
        // Woken dispatches what it runs: nothing it raises comes back here.
        peer->m_events.Woken();
        return 0;
    }

    WakeEvents& m_events;
    HWND m_window = nullptr;
};

}

std::unique_ptr<WakePeer> CreateWakePeer(WakeEvents& events)
{
    return std::make_unique<Win32WakePeer>(events);
}
