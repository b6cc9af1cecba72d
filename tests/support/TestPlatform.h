#pragma once

// What the portable tests need of the platform they run on.

#include <filesystem>
#include <string>
#include <string_view>

// A fresh, empty working directory for one test; the previous one is current
// again, and this one gone, afterwards.
class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory();
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// Writes `content` to `name` in the working directory, replacing it.
bool WriteFile(const std::string& name, std::string_view content);

// Whether a handle to the file or directory `name` in the working directory
// is still open: on Linux, a descriptor of this process; on Windows, where
// share modes are binding, a handle of any process, seen by an open that
// shares nothing being refused.
bool HandleOpenTo(const std::string& name);

#ifdef _WIN32
// The path of `name` in the folder of this test program, where the programs
// that it starts are built.
std::filesystem::path BesideThisProgram(const std::string& name);
#endif
