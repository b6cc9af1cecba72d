/*
 * Finds the module that holds a code address by asking the dynamic loader, and falls back on the
 * program file's name.
 */
#include "app/CodeLocation.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

std::string FileNameOf(const std::string& path)
{
    // Without a slash, npos plus one wraps to 0 and the whole path is kept.
    return path.substr(path.find_last_of('/') + 1);
}

std::string ProgramFileName()
{
    char path[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the string.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? FileNameOf(std::string(path, static_cast<std::size_t>(length))) : std::string();
}

}

CodeLocation LocateCode(const void* address)
{
    Dl_info info {};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return { ProgramFileName(), 0 };
    // The main program's entry has an empty name in the loader's list.
    std::string module = info.dli_fname && *info.dli_fname ? FileNameOf(info.dli_fname) : std::string();
    if (module.empty())
        module = ProgramFileName();
    // An address of 0x401136 in a module loaded at 0x400000 gives offset 0x1136.
    return { module, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) };
}
