#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The flag reader's only way to the operating system. Each platform supplies
// one implementation (flag_files_posix.cpp, flag_files_win32.cpp); tests
// substitute their own to make a read or a close fail on demand.
//
// Every operation returns 0 on success or a Win32-numbered error code (IOCode).
// None of them throws. They run on the poll's worker thread, so they may wait
// as long as the file system makes them (a share that stopped answering), but
// nothing of the program's own making may keep them waiting: a pipe with no
// writer must not hold the worker.
//
// Each operation tells `requests` when each of its requests to the operating
// system begins and ends: every system call on the file, one at a time. An
// operation may be several of them (on Linux the open is the open, a look at
// the file's type and its share lock), and on a share each goes to the server
// on its own, so whoever watches for a share that stopped answering times
// each request, not the whole operation.
class FlagFiles {
public:
    using Handle = std::intptr_t;

    // Told of each request to the operating system, never two at once.
    class Requests {
    public:
        virtual ~Requests() = default;
        virtual void Began() = 0;
        virtual void Ended() = 0;
    };

    // One request, told from its construction to its end.
    class Request {
    public:
        explicit Request(Requests& requests) : m_requests(requests) { m_requests.Began(); }
        ~Request() { m_requests.Ended(); }
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

    private:
        Requests& m_requests;
    };

    virtual ~FlagFiles() = default;

    // Opens an existing file for reading, by the name as given (relative names
    // resolve against the current directory), sharing it with readers only.
    virtual std::int32_t Open(const std::string& name, Handle& handle, Requests& requests) = 0;

    // Reads up to into.size() bytes in one call; count is 0 at the end of the file.
    virtual std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count, Requests& requests)
        = 0;

    virtual std::int32_t Close(Handle handle, Requests& requests) = 0;
};

// Requests that nobody watches: for reads that nothing times.
FlagFiles::Requests& UnwatchedRequests();

// The platform's own implementation. It is shared: a read on the poll's
// worker holds it for as long as the read lasts, which may be past the end of
// main() when the file system keeps that read waiting.
const std::shared_ptr<FlagFiles>& SystemFlagFiles();
