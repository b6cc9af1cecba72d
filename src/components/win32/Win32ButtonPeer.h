#pragma once

#include "components/Peers.h"
#include "components/Scaling.h"

#include <windows.h>

class TButton;
class Win32FormPeer;

// A push button of the system's "BUTTON" class in a form's client area. It
// tells its form when it is clicked and when it takes the focus (BS_NOTIFY).
class Win32ButtonPeer final : public ButtonPeer {
public:
    Win32ButtonPeer(TButton& button, Win32FormPeer& form);
    ~Win32ButtonPeer() override;

    TButton& Button() const { return m_button; }
    HWND Handle() const { return m_window; }
    // Puts the window where the button's bounds say, as the form is scrolled now.
    void Place();

    void SetBounds(const Bounds& bounds) override;
    void SetCaption(const std::string& caption) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void SetTabStop(bool tabStop) override;
    void Focus() override;
    void SetDefault(bool isDefault) override;
    void Press() override;

private:
    TButton& m_button;
    Win32FormPeer& m_form;
    HWND m_window = nullptr;
};
