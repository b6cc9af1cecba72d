#pragma once

#include <string>

// The failures of flagwatch are exceptions of this family. Each carries its message
// and the code address of the statement that raised it, which the last-chance report
// shows next to the module that holds it. The address is taken where the exception
// is constructed: the defaulted argument is evaluated in the raising function.
//
// This header uses nothing but the standard library, so the GUI-free flag reader can
// derive its own I/O error from it.

const void* CurrentCodeAddress();

class Exception {
public:
    explicit Exception(std::string message, const void* raisedAt = CurrentCodeAddress());
    virtual ~Exception() = default;

    const std::string& Message() const { return m_message; }
    const void* RaisedAt() const { return m_raisedAt; }
    virtual const char* ClassName() const { return "Exception"; }

private:
    std::string m_message;
    const void* m_raisedAt;
};

// A failure while a form description is read, or a property from it is applied.
class EReadError final : public Exception {
public:
    explicit EReadError(std::string message, const void* raisedAt = CurrentCodeAddress())
        : Exception(std::move(message), raisedAt) { }
    const char* ClassName() const override { return "EReadError"; }
};

// The window system refused a resource, such as a timer.
class EOutOfResources final : public Exception {
public:
    explicit EOutOfResources(std::string message, const void* raisedAt = CurrentCodeAddress())
        : Exception(std::move(message), raisedAt) { }
    const char* ClassName() const override { return "EOutOfResources"; }
};

// A resource built into the program, such as a form description, is missing.
class EResNotFound final : public Exception {
public:
    explicit EResNotFound(std::string message, const void* raisedAt = CurrentCodeAddress())
        : Exception(std::move(message), raisedAt) { }
    const char* ClassName() const override { return "EResNotFound"; }
};
