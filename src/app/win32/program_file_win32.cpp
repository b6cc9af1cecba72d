#include "app/ProgramFile.h"

#include <windows.h>

std::string ProgramFilePath()
{
    char path[MAX_PATH + 1] {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // The file functions give the path in the ANSI code page, the one of
    // window texts, unless the program switched them to OEM: only then does it
    // need converting.
    if (length > 0 && !::AreFileApisANSI())
        ::OemToCharA(path, path);
    return std::string(path, length);
}
