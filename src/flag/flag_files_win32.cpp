// The flag file on Win32: the calls themselves, and their error codes as
// GetLastError gives them, which are the codes of the error table.
//
// The file is opened for reading with FILE_SHARE_READ alone, so that while a
// tick holds it other programs may read it but not write or delete it, and a
// program that holds it open for writing makes the open fail with 32.
#include "flag/FlagFiles.h"

#include <windows.h>

namespace {

class Win32FlagFiles final : public FlagFiles {
public:
    std::int32_t Open(const std::string& name, Handle& handle, Requests& requests) override
    {
        const Request request(requests);
        const HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<std::int32_t>(::GetLastError());
        handle = reinterpret_cast<Handle>(file);
        return 0;
    }

    std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count, Requests& requests) override
    {
        const Request request(requests);
        DWORD got = 0;
        if (!::ReadFile(reinterpret_cast<HANDLE>(handle), into.data(), static_cast<DWORD>(into.size()), &got, nullptr))
            return static_cast<std::int32_t>(::GetLastError());
        count = got;
        return 0;
    }

    std::int32_t Close(Handle handle, Requests& requests) override
    {
        const Request request(requests);
        if (!::CloseHandle(reinterpret_cast<HANDLE>(handle)))
            return static_cast<std::int32_t>(::GetLastError());
        return 0;
    }
};

}

const std::shared_ptr<FlagFiles>& SystemFlagFiles()
{
    static const std::shared_ptr<FlagFiles> files = std::make_shared<Win32FlagFiles>();
    return files;
}
