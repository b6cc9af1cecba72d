#pragma once

#include "components/Peers.h"

#include <windows.h>

class Win32FormPeer;

// What the peer of every kind of control does alike on Win32: it owns a child
// window of a system control class in the form's client area, keeps the
// control's place and puts the window there as the form is scrolled, carries
// out the state that all controls share, and reports when the window takes
// the focus. A kind of control adds what only it has, and reads the
// notifications that its window sends the form.
class Win32ControlPeer : public virtual ControlPeer {
public:
    // Makes the control's window, of the system class `windowClass`.
    Win32ControlPeer(ControlEvents& events, Win32FormPeer& form, const char* windowClass, DWORD style);
    ~Win32ControlPeer() override;

    // The peer of a control's window; null for any other window.
    static Win32ControlPeer* FromWindow(HWND window);

    HWND Handle() const { return m_window; }
    // Puts the window where the control's place says, as the form is
    // scrolled now.
    void Place();
    // A notification that the window sent its form (WM_COMMAND). True when
    // it was taken.
    virtual bool Notified(WORD code) = 0;

    void SetBounds(const Bounds& bounds) override;
    void SetCaption(const std::string& caption) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void SetTabStop(bool tabStop) override;
    void Focus() override;

private:
    // Sees the window's messages before its class does.
    static LRESULT CALLBACK Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR peer);

    ControlEvents& m_events;
    Win32FormPeer& m_form;
    HWND m_window = nullptr;
    Bounds m_bounds;
};
