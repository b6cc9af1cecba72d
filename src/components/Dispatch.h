#pragma once

#include <exception>
#include <functional>

// Where a failure that escapes an event handler goes. The application object
// installs the handler that reports it; until then failures go to stderr.
//
// No window system may see an exception leave one of its callbacks: Qt's
// behaviour is undefined then, and unwinding through the system's own code
// that called a window procedure is not allowed either. So every place where
// the component layer calls program code runs it through Dispatch(), and a
// backend catches at the edge of every callback of its own with
// HandleFailure().
using FailureHandler = std::function<void(std::exception_ptr)>;

void SetFailureHandler(FailureHandler handler);
void HandleFailure(const std::exception_ptr& failure);

template<typename F>
void Dispatch(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        HandleFailure(std::current_exception());
    }
}
