#pragma once

// The seam between the application object and a window system, both ways,
// as components/Peers.h is for the components: the application object
// decides, the shell carries it out and reports what happened.

#include <functional>
#include <memory>
#include <string>

class FormPeer;

// ---- Up: what the shell reports.
class ApplicationEvents {
public:
    // The user asked to close, minimise or restore the application as a
    // whole, on its task-bar entry.
    virtual void CloseRequested() = 0;
    virtual void MinimizeRequested() = 0;
    virtual void RestoreRequested() = 0;
    // The user's session ends: log-off, shut-down, SIGTERM, SIGHUP.
    virtual void SessionEnding() = 0;
    // The event loop took a quit request that somebody else posted.
    virtual void QuitReceived() = 0;

protected:
    ~ApplicationEvents() = default;
};

// The window that was active at some moment, to be made active again later,
// if it is still there to be.
class ActiveWindow {
public:
    virtual ~ActiveWindow() = default;
    virtual void Activate() = 0;
};

// ---- Down: the window system's side of the application object: the
// application window that bears the title and the task-bar entry, the event
// loop, and the reports' message boxes. Each backend makes one (qt/ or
// win32/). Where a call names the main form, it is the form that the
// task-bar entry stands for.
class ApplicationShell {
public:
    virtual ~ApplicationShell() = default;

    // The application window's text.
    virtual void SetTitle(const std::string& title) = 0;

    // Makes the main form, its window made, part of the application: it
    // shows in the application's task-bar entry from now on.
    virtual void AdoptMainForm(FormPeer& mainForm) = 0;
    // Shows the application's task-bar entry; the main form is shown next.
    virtual void ShowApplication() = 0;
    // Minimises the application as a whole: only its task-bar entry shows,
    // minimised. Restoring the entry brings the main form back.
    virtual void MinimizeApplication(FormPeer& mainForm) = 0;
    // Restores the application's task-bar entry from its minimised state.
    virtual void RestoreApplication() = 0;

    // Runs the event loop until Quit().
    virtual void Run() = 0;
    // Ends the event loop, and every report's loop with it.
    virtual void Quit() = 0;

    // Runs `action` once the event handler now running has returned, or at
    // once where the window system lets a report stand inside a handler.
    virtual void RunAfterHandler(std::function<void()> action) = 0;
    // Ends a mouse operation in progress, such as a button held down, which
    // a report would otherwise leave hanging.
    virtual void CancelMouseCapture() = 0;
    // The window that is active now, if any.
    virtual std::unique_ptr<ActiveWindow> ActiveWindowNow() = 0;
    // A message box with a stop icon and OK, in front of the whole program,
    // which takes no input until it is dismissed. Calls `dismissed` once the
    // box is gone: answered, in whatever order the reports that stand are
    // answered, or closed when the event loop ends. It returns then, or at
    // once where the window system lets reports stand without a loop of
    // their own. If it throws, no box was shown and `dismissed` is never
    // called; nor is it once the shell is destroyed.
    virtual void ShowFailureReport(const std::string& caption, const std::string& text, FormPeer* mainForm,
                                   std::function<void()> dismissed) = 0;
    // The same, with no owner, for a failure that ends the program.
    virtual void ShowLastChanceReport(const std::string& caption, const std::string& text) = 0;
};

std::unique_ptr<ApplicationShell> CreateApplicationShell(ApplicationEvents& events);
