/*
 * Reads the running program's path from Linux's /proc link; a failed read gives an empty path.
 */
#include "app/ProgramFile.h"

#include <climits>
#include <unistd.h>

std::string ProgramFilePath()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}
