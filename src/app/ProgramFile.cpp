#include "app/ProgramFile.h"

#include <filesystem>

std::string FileNameOf(std::string_view path)
{
    // Windows takes either slash between folders; POSIX only its own.
    constexpr char Separators[] = { '/', static_cast<char>(std::filesystem::path::preferred_separator), '\0' };
    if (const auto separator = path.find_last_of(Separators); separator != std::string_view::npos)
        path.remove_prefix(separator + 1);
    return std::string(path);
}
