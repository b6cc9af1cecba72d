#pragma once

#include "components/Peers.h"

#include <windows.h>

// A timer of the window system: SetTimer on a hidden window of the timer's
// own, each expiry a WM_TIMER through the message loop. The system merges
// expiries that wait into one message.
class Win32TimerPeer final : public TimerPeer {
public:
    explicit Win32TimerPeer(TimerEvents& events);
    ~Win32TimerPeer() override;

    bool Start(std::chrono::milliseconds interval) override;
    void Stop() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    TimerEvents& m_events;
    HWND m_window = nullptr;
};
