#pragma once

#include "flag/FlagFiles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The byte that stands for "end of file": an empty file reads as this, and a file
// whose first byte is this reads like an empty one.
inline constexpr unsigned char EndOfFileMark = 0x1A;

// Reads characters from a text file the way the poll tick needs them: through a
// 128-byte buffer, filled by at most one read call per refill, stopping at the
// end-of-file mark without ever passing it.
//
// None of the operations throws. A failure leaves its code in this thread's
// pending I/O result, which IOCheck() takes; so the caller decides where
// failures surface. A reader is meant to live for one tick; should it be
// destroyed while still open, it closes the file and drops any close failure.
class TFlagReader final {
public:
    explicit TFlagReader(FlagFiles& files = *SystemFlagFiles(),
                         FlagFiles::Requests& requests = UnwatchedRequests());
    ~TFlagReader();
    TFlagReader(const TFlagReader&) = delete;
    TFlagReader& operator=(const TFlagReader&) = delete;

    void AssignName(std::string name);
    void OpenForInput();
    unsigned char ReadChar();
    void Close();

    bool IsOpen() const { return m_open; }

private:
    static constexpr std::size_t BufferSize = 128;

    FlagFiles& m_files;
    FlagFiles::Requests& m_requests;
    std::string m_name;
    bool m_open = false;
    FlagFiles::Handle m_handle = 0;
    std::array<std::byte, BufferSize> m_buffer {};
    std::size_t m_position = 0;
    std::size_t m_count = 0;
};

// The pending I/O result of this thread: 0, or the code of the last failure that
// no IOCheck() has taken yet.
std::int32_t PendingIOResult();

// Takes the pending I/O result and resets it to 0, so that a failure never
// carries over into a later step.
std::int32_t TakeIOResult();

// Takes the pending I/O result and throws EInOutError if it was a failure.
void IOCheck();
