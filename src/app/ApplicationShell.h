#pragma once

#include <functional>
#include <memory>
#include <string>

class TApplication;
class TForm;

// The window system's side of the application object: the application window
// that bears the title, the event loop, and the message boxes of the reports.
// Each backend makes one (qt/ or win32/).
class ApplicationShell {
public:
    virtual ~ApplicationShell() = default;

    // The application window's text.
    virtual void SetTitle(const std::string& title) = 0;

    // Shows the main form in its window state. A minimised main form
    // minimises the application as a whole.
    virtual void ShowMainForm(TForm& form) = 0;
    // Runs the event loop until the application is terminated.
    virtual void Run() = 0;
    // Posts the quit request, which ends the loop and every report's loop.
    virtual void Quit() = 0;

    // Runs `action` once the event handler now running has returned, or at
    // once where the window system lets a report stand inside a handler.
    virtual void RunAfterHandler(std::function<void()> action) = 0;
    // A message box with a stop icon and OK, in front of the whole program,
    // which takes no input until it is dismissed. Returns then.
    virtual void ShowFailureReport(const std::string& caption, const std::string& text) = 0;
    // The same, with no owner, for a failure that ends the program.
    virtual void ShowLastChanceReport(const std::string& caption, const std::string& text) = 0;
};

std::unique_ptr<ApplicationShell> CreateApplicationShell(TApplication& application);
