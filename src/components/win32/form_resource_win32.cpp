// Form descriptions are RCDATA resources of the program file, named after the
// form class.
#include "components/FormResource.h"

#include <windows.h>

std::optional<std::string> LoadFormResource(const std::string& className)
{
    const HMODULE module = ::GetModuleHandleA(nullptr);
    const HRSRC found = ::FindResourceA(module, className.c_str(), RT_RCDATA);
    if (!found)
        return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return std::nullopt;
    return std::string(static_cast<const char*>(data), ::SizeofResource(module, found));
}
