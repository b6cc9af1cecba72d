#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

// What other programs see of a window beyond its title: its window class. The
// X11 implementation does nothing on other Qt platforms.
void SetWindowClass(QWidget& window, const std::string& instance, const std::string& className);

// The window system's request to close a window, taken where the toolkit
// would drop it: Qt ignores a close request for a window that a modal window
// blocks, so while a report stands the window manager's close of the main
// window (its close box, Alt+F4, a task bar's Close) would come to nothing.
// On X11 (Xwayland included) the window manager asks with WM_DELETE_WINDOW;
// that request is handed to `closeRequested` while the window is blocked,
// and left to Qt otherwise. Nothing is watched on other platforms.
class CloseRequestWatch {
public:
    virtual ~CloseRequestWatch() = default;
};
std::unique_ptr<CloseRequestWatch> WatchCloseRequests(QWidget& window, std::function<void()> closeRequested);
