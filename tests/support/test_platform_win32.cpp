/*
 * Detects open handles by trying to open the name without sharing, and finds programs through this
 * module's own path.
 */
#include "TestPlatform.h"

#include <windows.h>

bool HandleOpenTo(const std::string& name)
{
    // Backup semantics open directories too.
    const HANDLE probe = ::CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Other failures, such as a missing file, count as not open.
    if (probe == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(probe);
    return false;
}

std::filesystem::path BesideThisProgram(const std::string& name)
{
    char path[MAX_PATH] {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path() / name;
}
