#pragma once

// What the rest of the Win32 build may know of the Win32 peers.

#include "components/Dispatch.h"

#include <windows.h>

#include <functional>

class TForm;

// The window of a form, made when the form needs it.
HWND WindowOf(const TForm& form);

// The window that owns every form's window: the application window.
void SetFormOwner(HWND owner);

// Where a form's minimise command goes instead of minimising the form alone.
// The handler returns false to let the form minimise itself.
void SetMinimizeHandler(std::function<bool(HWND form)> handler);

// The keyboard handling that the message loop runs before translating a
// message: a key that moves the focus between a form's controls, or presses
// one, is used up here. True when it was.
bool PreTranslateDialogKey(const MSG& message);

// Registers a window class of this program once; later calls find it there.
void RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background = nullptr);

// The object that a window was made for, passed as CreateWindowExA's last
// argument and kept in the window's user data from WM_NCCREATE on.
template<typename T>
T* OwnerOfWindow(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Runs a window procedure's work with failures caught at its edge: C++
// exceptions must never unwind through the system's code that called it.
template<typename Handle>
LRESULT GuardedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Handle&& handle) noexcept
{
    try {
        return handle();
    } catch (...) {
        HandleFailure(std::current_exception());
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
}
