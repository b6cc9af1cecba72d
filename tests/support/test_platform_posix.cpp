/*
 * Resolves the name, then compares it with the links in /proc/self/fd, one for each descriptor
 * this process has open.
 */
#include "TestPlatform.h"

#include <system_error>

bool HandleOpenTo(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::weakly_canonical(name, error);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        if (fs::read_symlink(entry.path(), error) == file)
            return true;
    }
    return false;
}
