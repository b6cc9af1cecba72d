#pragma once

#include "components/Peers.h"
#include "components/Font.h"
#include "components/Scaling.h"

#include <windows.h>

#include <string>
#include <vector>

class TForm;
class Win32ButtonPeer;

// A form's top-level window: the registered window class is the form's class
// name, the outer rectangle is the form's own, and the client area scrolls
// when it is smaller than the controls reach.
class Win32FormPeer final : public FormPeer {
public:
    explicit Win32FormPeer(TForm& form);
    ~Win32FormPeer() override;

    static Win32FormPeer* FromWindow(HWND window);

    TForm& Form() const { return m_form; }
    HWND Handle() const { return m_window; }
    HFONT FontHandle() const { return m_font; }
    // Where a control at `bounds` in the client area stands, scrolled.
    RECT Place(const Bounds& bounds) const;
    void AddControl(Win32ButtonPeer& control);
    void RemoveControl(Win32ButtonPeer& control);
    // This form's control with the window `window`; null if none has it.
    Win32ButtonPeer* ControlOf(HWND window) const;

    void CreateHandle(const std::string& className) override;
    void SetBounds(const Bounds& outer) override;
    void SetCaption(const std::string& caption) override;
    void SetFont(const TFont& font) override;
    int TextHeight() const override;
    int ScreenDensity() const override;
    void SetScrollRange(int right, int bottom) override;
    void Show(TWindowState state) override;
    void Hide() override;
    bool IsVisible() const override;
    bool IsActive() const override;
    void FocusWindow() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateScrollBars();
    void Scroll(int bar, WPARAM request);
    void PlaceControls();

    TForm& m_form;
    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    std::vector<Win32ButtonPeer*> m_controls;
    int m_rangeRight = 0;
    int m_rangeBottom = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_updatingScrollBars = false;
};
