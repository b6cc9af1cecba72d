#pragma once

#include <exception>
#include <functional>

// Where a failure that escapes an event handler goes. The application object
// installs the handler that reports it; until then failures go to stderr.
//
// Qt must never see an exception leave one of its callbacks, so every place
// where the component layer calls program code runs it through Dispatch().
using FailureHandler = std::function<void(std::exception_ptr)>;

void SetFailureHandler(FailureHandler handler);
void HandleFailure(std::exception_ptr failure);

template<typename F>
void Dispatch(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        HandleFailure(std::current_exception());
    }
}
