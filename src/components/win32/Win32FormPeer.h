#pragma once

#include "components/Peers.h"

#include <windows.h>

#include <string>

// A form's top-level window on Win32: the registered window class is the
// form's class name, the outer rectangle is the form's own, and the client
// area scrolls when it is smaller than the controls reach. The controls are
// the window's children; each finds its own peer.
class Win32FormPeer final : public FormPeer {
public:
    explicit Win32FormPeer(FormEvents& events);
    ~Win32FormPeer() override;

    HWND Handle() const { return m_window; }
    HFONT FontHandle() const { return m_font; }
    // Where a control at `bounds` in the client area stands, scrolled.
    RECT Place(const Bounds& bounds) const;

    // The keyboard handling that the message loop runs before it translates
    // a message: a key that may move the focus between a form's controls, or
    // press one, goes to the form first. True when the form used it up.
    static bool PreTranslateDialogKey(const MSG& message);

    void CreateHandle(const std::string& className) override;
    void SetBounds(const Bounds& outer) override;
    void SetCaption(const std::string& caption) override;
    void SetFont(const TFont& font) override;
    int TextHeight() const override;
    int ScreenDensity() const override;
    void SetScrollRange(int right, int bottom) override;
    void Show(TWindowState state) override;
    void ShowAgain() override;
    void Hide() override;
    bool IsVisible() const override;
    bool IsActive() const override;
    void FocusWindow() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static Win32FormPeer* FromWindow(HWND window);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateScrollBars();
    void Scroll(int bar, WPARAM request);
    void PlaceControls();

    FormEvents& m_events;
    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    Bounds m_bounds;
    std::string m_caption;
    int m_rangeRight = 0;
    int m_rangeBottom = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_updatingScrollBars = false;
};

// The window that shows a form, for the shell.
HWND WindowOf(const FormPeer& form);
