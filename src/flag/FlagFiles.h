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
class FlagFiles {
public:
    using Handle = std::intptr_t;

    virtual ~FlagFiles() = default;

    // Opens an existing file for reading, by the name as given (relative names
    // resolve against the current directory), sharing it with readers only.
    virtual std::int32_t Open(const std::string& name, Handle& handle) = 0;

    // Reads up to into.size() bytes in one call; count is 0 at the end of the file.
    virtual std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count) = 0;

    virtual std::int32_t Close(Handle handle) = 0;
};

// The platform's own implementation. It is shared: a read on the poll's
// worker holds it for as long as the read lasts, which may be past the end of
// main() when the file system keeps that read waiting.
const std::shared_ptr<FlagFiles>& SystemFlagFiles();
