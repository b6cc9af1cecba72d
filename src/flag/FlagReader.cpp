/*
 * Reads a file byte by byte through a FlagFiles seam and keeps failure codes in a slot of the
 * calling thread. The caller opens, reads and closes in that order and empties the slot after each
 * step, because a later failure overwrites an earlier one.
 */
#include "flag/FlagReader.h"

#include "flag/InOutError.h"

#include <utility>

namespace {

thread_local std::int32_t t_pendingIOResult = 0;

class Unwatched final : public FlagFiles::Requests {
public:
    void Began() override { }
    void Ended() override { }
};

void SetPendingIOResult(std::int32_t code)
{
    // A success leaves an untaken failure standing: after a read that failed with 33, a close that
    // returns 0 still leaves 33 pending.
    if (code != 0)
        t_pendingIOResult = code;
}

}

FlagFiles::Requests& UnwatchedRequests()
{
    static Unwatched unwatched;
    return unwatched;
}

std::int32_t PendingIOResult()
{
    return t_pendingIOResult;
}

std::int32_t TakeIOResult()
{
    return std::exchange(t_pendingIOResult, 0);
}

void IOCheck()
{
    if (const std::int32_t code = TakeIOResult(); code != 0)
        throw EInOutError(code);
}

TFlagReader::TFlagReader(FlagFiles& files, FlagFiles::Requests& requests)
    : m_files(files)
    , m_requests(requests)
{
}

TFlagReader::~TFlagReader()
{
    if (m_open) {
        m_open = false;
        m_files.Close(m_handle, m_requests);
    }
}

void TFlagReader::AssignName(std::string name)
{
    m_name = std::move(name);
}

void TFlagReader::OpenForInput()
{
    m_position = 0;
    m_count = 0;
    FlagFiles::Handle handle = 0;
    if (const std::int32_t code = m_files.Open(m_name, handle, m_requests); code != 0) {
        SetPendingIOResult(code);
        return;
    }
    m_handle = handle;
    m_open = true;
}

unsigned char TFlagReader::ReadChar()
{
    if (m_position >= m_count) {
        m_position = 0;
        m_count = 0;
        std::size_t count = 0;
        const std::int32_t code = m_files.Read(m_handle, m_buffer, count, m_requests);
        if (code == IOCode::BrokenPipe) {
            // The writing end of a pipe has gone: that is the end of the file.
        } else if (code != 0) {
            SetPendingIOResult(code);
            return EndOfFileMark;
        } else {
            m_count = count;
        }
        // The end of the file and a broken pipe both arrive here with a count of 0. The next call
        // asks the file again.
        if (m_count == 0)
            return EndOfFileMark;
    }
    const auto byte = std::to_integer<unsigned char>(m_buffer[m_position]);
    // The mark is not stepped over, so further calls find it in the buffer and return it without
    // another read.
    if (byte != EndOfFileMark)
        ++m_position;
    return byte;
}

void TFlagReader::Close()
{
    if (!m_open)
        return;
    // Cleared whatever the close returns, so that the destructor cannot close the same handle
    // again.
    m_open = false;
    SetPendingIOResult(m_files.Close(m_handle, m_requests));
}
