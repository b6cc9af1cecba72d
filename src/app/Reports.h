#pragma once

#include <exception>
#include <string>

// Shows a message box with a stop icon and an OK button, modal for the whole
// application, and returns when the user has dismissed it.
void ShowStopBox(const std::string& caption, const std::string& text);

// The message and class name of any failure.
struct FailureInfo {
    std::string className;
    std::string message;
    const void* raisedAt = nullptr;
};
FailureInfo DescribeFailure(std::exception_ptr failure);
