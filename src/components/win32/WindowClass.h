#pragma once

// What every window of this program has in common on Win32: a window class
// registered once, the object that the window was made for, and failures
// caught at the edge of its window procedure.

#include "components/Dispatch.h"

#include <windows.h>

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
