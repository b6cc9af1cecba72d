/*
 * Builds the report texts, each closing the message with a full stop by its own test.
 */
#include "app/ReportText.h"

#include <cstdio>

std::string FailureReportText(const std::string& message)
{
    // The cast keeps bytes above 127, as in UTF-8 letters, from comparing as negative where char
    // is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string LastChanceReportText(const std::string& className, const std::string& module, std::uintptr_t offset,
                                 const std::string& message)
{
    constexpr std::size_t MaxLength = 1023;
    char address[17];
    // Eight digits are the minimum: 0x1A2B gives 00001A2B, and sixteen digits with the terminator
    // fill the buffer.
    std::snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(offset));
    const bool needsStop = !message.empty() && message.back() != '.';
    std::string text = "Exception " + className + " in module " + module + " at " + address + ".\r\n" + message
        + (needsStop ? "." : "") + "\r\n";
    if (text.size() > MaxLength)
        text.resize(MaxLength);
    return text;
}
