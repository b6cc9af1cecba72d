/*
 * Turns a code address into the file name of the module that holds it and the offset from that
 * module's base, or into the program's own name and 0 when no module holds it.
 */
#include "app/CodeLocation.h"

#include "app/ProgramFile.h"

#include <windows.h>

CodeLocation LocateCode(const void* address)
{
    HMODULE module = nullptr;
    if (address == nullptr
        || !::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCSTR>(address), &module))
        return { FileNameOf(ProgramFilePath()), 0 };
    char path[MAX_PATH + 1] {};
    const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
    const std::string name = module == ::GetModuleHandleA(nullptr) || length == 0
        ? FileNameOf(ProgramFilePath())
        : FileNameOf(std::string_view(path, length));
    // A module handle is the module's load address: base 0x400000 and address 0x401234 give
    // 0x1234.
    return { name, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module) };
}
