#include "app/CodeLocation.h"

#include "app/ProgramFile.h"

#include <dlfcn.h>

namespace {

std::string ProgramFileName()
{
    return FileNameOf(ProgramFilePath());
}

// The load address of the program file itself, where this code lives.
const void* ProgramBase()
{
    Dl_info info {};
    return ::dladdr(reinterpret_cast<const void*>(&LocateCode), &info) != 0 ? info.dli_fbase : nullptr;
}

}

CodeLocation LocateCode(const void* address)
{
    Dl_info info {};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return { ProgramFileName(), 0 };
    // The loader names the program by the name it was started by, which need
    // not be the program file's: a link, or another argv[0].
    const bool inProgram = info.dli_fbase == ProgramBase() || info.dli_fname == nullptr;
    const std::string module = inProgram ? ProgramFileName() : FileNameOf(info.dli_fname);
    return { module, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) };
}
