#pragma once

// Drives flagwatch.exe from the Win32 side, as any program on the same desktop
// could: it starts the program in a fresh working directory and reads its
// windows with the system's calls. Nothing here is particular to Wine.

#include "TestPlatform.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Polls `done` until it is true or `limit` has passed; true when it was.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// What one window shows to other programs.
struct WindowInfo {
    HWND handle = nullptr;
    std::string className;
    std::string text;
    RECT rect {};
    bool visible = false;
    bool enabled = false;
};
WindowInfo Describe(HWND window);
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
std::vector<HWND> ChildWindowsOf(HWND parent);

// The exit code of `process` once it has ended, if it ends within `limit`.
std::optional<DWORD> ExitCodeWithin(HANDLE process, std::chrono::milliseconds limit);

// The pixels of a bitmap of `dc`'s, top row first, as 0xRRGGBB.
std::vector<std::uint32_t> BitmapPixels(HDC dc, HBITMAP bitmap, int width, int height);
// The client-area rectangle of a child window in its parent.
RECT PlaceInParent(HWND child);

// flagwatch.exe (or a variant) beside the test program, started in a fresh
// directory with no arguments.
class Flagwatch {
public:
    struct Options {
        std::string program = "flagwatch.exe";
        // Copied to this name first, when given.
        std::string startedAs;
        std::optional<std::string> flag = "1";
        std::optional<WORD> showWindow;
        // Started in this directory instead of a fresh one, which is then
        // left as it is.
        std::optional<std::filesystem::path> directory;
    };

    explicit Flagwatch(const Options& options);
    Flagwatch() : Flagwatch(Options {}) { }
    ~Flagwatch();
    Flagwatch(const Flagwatch&) = delete;
    Flagwatch& operator=(const Flagwatch&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    const std::filesystem::path& Directory() const { return m_directory; }
    void WriteFlag(const std::string& content);
    void RemoveFlag();

    // The main window, class "TForm1", once it is there.
    HWND MainWindow(std::chrono::milliseconds limit = 20s);
    // The application window: the process's top-level window of class "TApplication".
    HWND ApplicationWindow();
    HWND Button(const std::string& caption);
    // The process's message boxes (dialogs of class "#32770"), newest first.
    std::vector<HWND> Reports();
    static std::string ReportText(HWND report);
    // The report's icon: its static control that shows an icon.
    static HWND ReportIcon(HWND report);
    // Presses the report's OK button, as a click would.
    static void Answer(HWND report);

    // Whether the process runs, and which windows it has, or how it ended:
    // what a failed wait for its windows is told with.
    std::string State();

    // The exit code, once the process has ended within `limit`.
    std::optional<DWORD> WaitExit(std::chrono::milliseconds limit = 10s);
    DWORD ProcessId() const { return m_process.dwProcessId; }
    DWORD ThreadId() const { return m_process.dwThreadId; }

private:
    std::filesystem::path m_directory;
    bool m_ownDirectory = true;
    PROCESS_INFORMATION m_process {};
    DWORD m_startError = 0;
};
