#pragma once

#include <exception>
#include <string>

// What the reports show of a failure, whatever was thrown.
struct FailureInfo {
    std::string className;
    std::string message;
    // The code that raised it, where known.
    const void* raisedAt = nullptr;
};

FailureInfo DescribeFailure(const std::exception_ptr& failure);
