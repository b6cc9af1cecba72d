#pragma once

#include <cstdint>
#include <string>

// Which loaded module holds a code address, and where in it.
struct CodeLocation {
    std::string moduleFileName; // without its directory
    std::uintptr_t offset = 0;  // the address less the module's load address
};

// The program file itself, offset 0, when the address is null or unknown.
CodeLocation LocateCode(const void* address);
