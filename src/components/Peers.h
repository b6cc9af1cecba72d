#pragma once

// The seam between the components and a window system, both ways.
//
// Down: every component that shows something owns one peer, made by the
// factories of the backend that the build links in (qt/ or win32/; the core's
// tests link a recording fake). The component decides what happens; its peer
// carries that out and keeps every value it is given, also those given before
// its native window exists. A peer never reads a component back.
//
// Up: a peer tells its component what the user or the window system did
// through the component's events interface, and through nothing else. It
// decides nothing: where the focus goes, what a key does and what a click
// means are the component's business.
//
// A backend sees no more of the core than this header, the value types that
// it carries, Dispatch.h (failures at the edge of a callback) and Exception.h
// (what a peer raises when the window system refuses it something).

#include "components/Bounds.h"
#include "components/Font.h"
#include "components/Keys.h"
#include "components/WindowState.h"

#include <chrono>
#include <memory>
#include <string>

// ---- Up: what peers report.

// A form's window.
class FormEvents {
public:
    // The window became the active one.
    virtual void ActivationReceived() = 0;
    // The user asked to close the window: its close box, Alt+F4, its menu.
    virtual void CloseRequested() = 0;
    // The user asked to minimise the window. True when that was taken care
    // of here; false lets the window minimise itself.
    virtual bool MinimizeRequested() = 0;
    // A key that may move the focus or press a control, pressed anywhere in
    // the window, before anything else sees it. True when it was used up.
    virtual bool DialogKeyReceived(TDialogKey key, TShiftState shift) = 0;

protected:
    ~FormEvents() = default;
};

// A control on a form.
class ControlEvents {
public:
    // The control took the keyboard focus, say because the user clicked it.
    virtual void FocusReceived() = 0;

protected:
    ~ControlEvents() = default;
};

// A control that clicks: a push button, a check box.
class ClickEvents : public virtual ControlEvents {
public:
    // The control was pressed: clicked, Space, or ClickPeer::Press().
    virtual void ClickReceived() = 0;

protected:
    ~ClickEvents() = default;
};

// The window system's timer. Each expiry comes through the event loop on the
// main thread; expiries not taken in time merge into one.
class TimerEvents {
public:
    virtual void Expired() = 0;

protected:
    ~TimerEvents() = default;
};

// Work done on another thread asks for the main thread's attention.
class WakeEvents {
public:
    // On the main thread, through the event loop, after one or more wakes.
    virtual void Woken() = 0;

protected:
    ~WakeEvents() = default;
};

// ---- Down: what peers carry out.

class FormPeer {
public:
    virtual ~FormPeer() = default;

    // Makes the window, hidden, known to other programs by `className`, with
    // the bounds, caption and font given so far. Called before the first
    // control is made on it.
    virtual void CreateHandle(const std::string& className) = 0;
    // The outer rectangle, frame included, in screen coordinates.
    virtual void SetBounds(const Bounds& outer) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The window's font; its controls show it too.
    virtual void SetFont(const TFont& font) = 0;
    // The height in pixels of the text "0" in the font last set.
    virtual int TextHeight() const = 0;
    // The screen's logical density in pixels per inch, as it is now.
    virtual int ScreenDensity() const = 0;
    // How far the controls reach into the client area: a smaller client area
    // shows scroll bars.
    virtual void SetScrollRange(int right, int bottom) = 0;
    // Shows the window for the first time, in `state`.
    virtual void Show(TWindowState state) = 0;
    // Shows the hidden window again as it was when it was hidden, active.
    virtual void ShowAgain() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // Whether the window is the active one, the one that takes the keyboard.
    virtual bool IsActive() const = 0;
    // Puts the keyboard focus on the window itself, away from every control.
    virtual void FocusWindow() = 0;
};

// A control in a form's client area.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;

    // The place in the client area, before any scrolling.
    virtual void SetBounds(const Bounds& bounds) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // A disabled control is drawn greyed and takes no input. Nothing else
    // changes: where the focus goes is the form's decision, made already.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetTabStop(bool tabStop) = 0;
    virtual void Focus() = 0;
};

// A control that clicks, and may show a state of its own, checked or not.
class ClickPeer : public virtual ControlPeer {
public:
    // Shows the control pressed and released, as a click would; the click
    // then comes back through ClickEvents::ClickReceived().
    virtual void Press() = 0;
    // Shows the control checked or not. A kind that shows no such state (a
    // push button) shows nothing; one that does never changes it itself.
    virtual void SetChecked(bool checked) = 0;
};

// A push button.
class ButtonPeer : public virtual ClickPeer {
public:
    // The heavy frame of the button that Enter presses.
    virtual void SetDefault(bool isDefault) = 0;
};

class TimerPeer {
public:
    virtual ~TimerPeer() = default;

    // False when the window system refuses the timer.
    virtual bool Start(std::chrono::milliseconds interval) = 0;
    // Harmless when no timer runs.
    virtual void Stop() = 0;
};

// The way back to the main thread for work done elsewhere. Wake() is the one
// call of the seam that any thread may make: it returns at once, and Woken()
// follows on the main thread once the event loop gets to it, also while a
// report's modal loop runs. Wakes not yet taken may merge into one. Whoever
// calls Wake() from another thread sees to it that no call comes once the
// peer is being destroyed; a wake still queued then is dropped.
class WakePeer {
public:
    virtual ~WakePeer() = default;

    virtual void Wake() = 0;
};

// The backend's factories.
std::unique_ptr<FormPeer> CreateFormPeer(FormEvents& events);
// The peer of a control of the class `kind` (the component's class name,
// "TButton"), standing on the form whose peer is given. Each backend keeps a
// maker for each kind that it has (ControlKinds.h); the peer is of the kind's own interface, such as
// ButtonPeer, and reports through the kind's events interface, which `events`
// must be. Throws Exception for a kind that the backend does not have.
std::unique_ptr<ControlPeer> CreateControlPeer(const std::string& kind, ControlEvents& events, FormPeer& form);
std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events);
std::unique_ptr<WakePeer> CreateWakePeer(WakeEvents& events);
