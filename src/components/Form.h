#pragma once

#include "components/Control.h"
#include "components/Peers.h"

#include <memory>
#include <string>
#include <vector>

class TWinControl;

// A top-level window built from a form description. Its Left, Top, Width and
// Height are those of the whole window, frame included. Its controls stand in
// a client area that scrolls when the window is too small to show them all.
//
// A form owns the components its description creates. A subclass publishes
// its fields and event handlers by name, and reads its description at the end
// of its own constructor with ReadForm(), because the lookups go through it.
//
// The form keeps which control has the keyboard focus and decides where the
// focus goes: on activation, when the focused control is disabled, and on the
// keys that move it. Its peer only carries that out.
class TForm : public TControl, public FormEvents {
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

    FormPeer& Peer() const { return *m_peer; }
    // Makes the window, hidden, unless it exists already.
    void HandleNeeded();

    // Shows the window: the first time in its window state, afterwards as it
    // was when it was hidden.
    void Show();
    bool Visible() const;
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState state) { m_windowState = state; }

    // The control that has the keyboard focus while the form is active, and
    // gets it back when the form is activated again; null when the focus is on
    // the form itself.
    TWinControl* ActiveControl() const { return m_activeControl; }

    std::vector<TWinControl*> Controls() const;
    std::vector<TWinControl*> ControlsInTabOrder() const;

    // Called when the user asks the window to close; the window closes anyway.
    void SetOnClose(TNotifyEvent handler) { m_onClose = std::move(handler); }
    // Called in place of the window's own minimising when the user asks for
    // it, for a window that stands for more than itself.
    void SetOnMinimize(TNotifyEvent handler) { m_onMinimize = std::move(handler); }

    const TFont& Font() const { return m_font; }
    // The text height that the controls are laid out for.
    int TextHeight() const { return m_textHeight; }
    // Re-lays the controls for another text height.
    void ScaleControls(int textHeight);

    void ActivationReceived() override;
    void CloseRequested() override;
    bool MinimizeRequested() override;
    bool DialogKeyReceived(TDialogKey key, TShiftState shift) override;

    void SetProperty(std::string_view name, const PropertyValue& value) override;
    void Loaded() override;

protected:
    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    friend class TWinControl;
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl& control);
    void SelectNext(bool forward);
    // The control can no longer hold the focus: disabled or hidden.
    void ControlCannotFocus(TWinControl& control);
    // A control, or the form, took the focus while the forms take no input.
    void FocusRefused();
    void ControlGoing(TWinControl& control);
    void UpdateScrollRange();

    std::unique_ptr<FormPeer> m_peer;
    bool m_handleCreated = false;
    bool m_shown = false;
    TWinControl* m_activeControl = nullptr;
    TNotifyEvent m_onClose;
    TNotifyEvent m_onMinimize;
    TWindowState m_windowState = TWindowState::wsNormal;
    TFont m_font;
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
