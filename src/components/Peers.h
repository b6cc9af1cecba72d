#pragma once

// The seams between the components and a window system. Every component that
// shows something on screen owns one peer, made by the backend that the build
// links in (qt/ or win32/; tests link a recording fake). The components decide
// what happens; a peer only carries it out and reports what the user did back
// through the component's public "...Received" and "...Requested" calls.

#include <chrono>
#include <memory>
#include <string>

struct Bounds;
struct TFont;
enum class TWindowState;
class TButton;
class TForm;
class TTimer;

class FormPeer {
public:
    virtual ~FormPeer() = default;

    // Makes the window, hidden, known to other programs by `className`. Called
    // before the first control is made on it.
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
    virtual void Show(TWindowState state) = 0;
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
    // A disabled button is drawn greyed and takes no input. Nothing else
    // changes here: what becomes of the focus is the form's decision.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetTabStop(bool tabStop) = 0;
    virtual void Focus() = 0;
};

class ButtonPeer : public ControlPeer {
public:
    // The heavy frame of the button that Enter presses.
    virtual void SetDefault(bool isDefault) = 0;
    // Shows the button pressed and released, as a click would, and reports the
    // click back through TButton::ClickReceived().
    virtual void Press() = 0;
};

// The window system's periodic timer. Each expiry reaches TTimer::Expired()
// through the event loop on the main thread; expiries not taken in time merge.
class TimerPeer {
public:
    virtual ~TimerPeer() = default;

    // False when the window system refuses the timer.
    virtual bool Start(std::chrono::milliseconds interval) = 0;
    // Harmless when no timer runs.
    virtual void Stop() = 0;
};

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form);
std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer& form);
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer);
