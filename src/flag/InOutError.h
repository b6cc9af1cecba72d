#pragma once

#include "components/Exception.h"

#include <cstdint>
#include <string>

// The error codes of the flag reader are the Win32 error codes, whatever the
// platform: the error table, the messages and the flag file's documentation all
// speak them. Each platform's file seam maps its own errors onto these.
namespace IOCode {
inline constexpr std::int32_t FileNotFound = 2;
inline constexpr std::int32_t PathNotFound = 3;
inline constexpr std::int32_t TooManyOpenFiles = 4;
inline constexpr std::int32_t AccessDenied = 5;
inline constexpr std::int32_t InvalidHandle = 6;
inline constexpr std::int32_t NotEnoughMemory = 8;
inline constexpr std::int32_t NotReady = 21;
inline constexpr std::int32_t ReadFault = 30;
inline constexpr std::int32_t GeneralFailure = 31;
inline constexpr std::int32_t SharingViolation = 32;
inline constexpr std::int32_t LockViolation = 33;
inline constexpr std::int32_t UnexpectedNetworkError = 59;
inline constexpr std::int32_t BrokenPipe = 109;
// A wait that timed out: what Windows gives for a share that stopped
// answering, and what a read that still waits on the file becomes.
inline constexpr std::int32_t SemTimeout = 121;
inline constexpr std::int32_t CantResolveFilename = 1921;
}

// The message that the error table gives a code: "I/O error <code>" for any code
// the table does not hold.
std::string InOutErrorMessage(std::int32_t code);

// A failed open, read or close of the flag file, as the I/O check raises it.
class EInOutError final : public Exception {
public:
    explicit EInOutError(std::int32_t code, const void* raisedAt = CurrentCodeAddress())
        : Exception(InOutErrorMessage(code), raisedAt), m_errorCode(code) { }

    std::int32_t ErrorCode() const { return m_errorCode; }
    const char* ClassName() const override { return "EInOutError"; }

private:
    std::int32_t m_errorCode;
};
