/*
 * Gives a test its own directory as the process-wide current one, so that relative names such as
 * those passed to WriteFile land in it.
 */
#include "TestPlatform.h"

#include <atomic>
#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

ScopedWorkingDirectory::ScopedWorkingDirectory()
    : m_previous(fs::current_path())
{
    static std::atomic<int> made { 0 };
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_path = fs::temp_directory_path() / ("flagwatch-test-" + std::to_string(stamp) + "-" + std::to_string(++made));
    fs::create_directory(m_path);
    fs::current_path(m_path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    std::error_code ignored;
    // Step out first: Windows refuses to delete a process's current directory.
    fs::current_path(m_previous, ignored);
    // A test may have taken its rights away, and remove_all needs them to list and delete.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

bool WriteFile(const std::string& name, std::string_view content)
{
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(file.flush());
}
