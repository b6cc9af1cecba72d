#pragma once

#include <cstdint>
#include <string>

// The texts of the two reports a failure can end in.

// A failure inside the running program: its message, with a full stop added
// when the message ends in a character that sorts after "." (a letter or a
// digit, say), so that ".", "!", ")" or a blank end it as they are.
std::string FailureReportText(const std::string& message);

// The caption of the report of a failure that ended the start.
inline constexpr char LastChanceReportCaption[] = "Application Error";

// A failure that ended the start: the failure's class, the file name of the
// module whose code raised it, that code's offset into the module in eight
// hexadecimal digits, and the message, closed by a full stop unless it already
// ends in one. At most 1023 characters.
std::string LastChanceReportText(const std::string& className, const std::string& module, std::uintptr_t offset,
                                 const std::string& message);
