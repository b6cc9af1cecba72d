/*
 * Holds the program's one failure handler and hands failures to it, or prints them to stderr while
 * there is none.
 */
#include "components/Dispatch.h"

#include "components/Exception.h"

#include <cstdio>

namespace {

FailureHandler& InstalledHandler()
{
    static FailureHandler handler;
    return handler;
}

}

void SetFailureHandler(FailureHandler handler)
{
    InstalledHandler() = std::move(handler);
}

void HandleFailure(const std::exception_ptr& failure)
{
    // An empty std::function tests false, so installing an empty handler brings stderr back.
    if (const auto& handler = InstalledHandler()) {
        try {
            handler(failure);
        } catch (...) {
            // A failure while reporting a failure has nowhere left to go.
        }
        return;
    }
    try {
        // Rethrowing brings back the type behind the pointer. Exception needs its own clause, as
        // it does not derive from std::exception.
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown failure\n");
    }
}
