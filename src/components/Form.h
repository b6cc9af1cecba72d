#pragma once

#include "components/Control.h"

#include <memory>
#include <string>
#include <vector>

class FormWindow;
class QWidget;
class TWinControl;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window built from a form description. Its Left, Top, Width and
// Height are those of the whole window, frame included. Its controls stand in a
// client area that scrolls when the window is too small to show them all.
//
// A form owns the components its description creates. A subclass publishes
// its fields and event handlers by name, and reads its description at the end
// of its own constructor with ReadForm(), because the lookups go through it.
class TForm : public TControl {
public:
    explicit TForm(TComponent& owner);
    ~TForm() override;

    // The class name: it names the form's description and, seen from other
    // programs, its window class.
    virtual const char* ClassName() const { return "TForm"; }

    // Published event handlers and fields, looked up by the names a form
    // description uses. Unknown names raise Exception.
    virtual TNotifyEvent FindMethod(const std::string& name);
    virtual void BindField(const std::string& name, TComponent& component);

    QWidget& Window() const;
    QWidget& ClientArea() const { return *m_clientArea; }

    void Show();
    bool Visible() const;
    void SetWindowState(TWindowState state) { m_windowState = state; }

    // The control that has the keyboard focus while the form is active, and
    // gets it back when the form is activated again; null when the focus is on
    // the form itself.
    TWinControl* ActiveControl() const;
    // Leaves the form without an active control, the focus on the window.
    void LoseActiveControl();

    std::vector<TWinControl*> Controls() const;
    std::vector<TWinControl*> ControlsInTabOrder() const;
    std::size_t ControlCount() const { return Controls().size(); }

    // Called when the user asks the window to close; the window closes anyway.
    void SetOnClose(TNotifyEvent handler) { m_onClose = std::move(handler); }

    // The text height that the form's font has on this screen, in pixels.
    int MeasuredTextHeight() const;
    // Re-lays the controls for a text height other than the designed one.
    void ScaleControls(int textHeight);

    void SetProperty(std::string_view name, const PropertyValue& value) override;
    void Loaded() override;

protected:
    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    friend class FormWindow;
    void Activated();
    void CloseRequested();
    void FitFrame();
    void ApplyFont();
    void UpdateScrollRange();

    std::unique_ptr<FormWindow> m_window;
    QWidget* m_clientArea = nullptr;
    TNotifyEvent m_onClose;
    TWindowState m_windowState = TWindowState::wsNormal;
    bool m_frameFitted = false;

    std::string m_fontName = "MS Sans Serif";
    int m_fontHeight = -11;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;
    int m_pixelsPerInch = 96;
    int m_textHeight = 13;
    bool m_scaled = true;
};

// Reads the description of `className` built into the program and applies it
// to `form`: the form's own properties, then each component in the order
// listed, created and bound to the form's field of the same name. A failure
// while a property is applied raises EReadError naming the component and the
// property; a missing description raises EResNotFound.
void ReadForm(TForm& form, const std::string& className);
